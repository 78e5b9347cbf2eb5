#include "reports/Renderers.h"

#include "db/OleDate.h"
#include "reports/Layout.h"
#include "reports/ReportKind.h"
#include "text/Cp932.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace reports {

namespace {

// How a field is put into its column.
enum class Form {
    Number,       // formatted, right-aligned to the width, never cut
    Cut,          // formatted, cut to the width in display columns
    BlankDate,    // as Number, but blanks of the same length for date 0
    CancelMark,   // "キャンセル" for "X", otherwise five ideographic spaces, then as Number
    PatternBlanks // as many blanks as the pattern has characters
};

struct Field {
    FieldValue value;
    Form form = Form::Number;
};

// Gives field n (1-based) of the renderer's record; false when the record has no such field.
using FieldFn = bool (*)(const ReportState& rs, int n, Field& f);

enum class Range {
    Header,  // from [HEADER] to before the next [DATA]
    Header2, // from [HEADER2] to before the next [DATA] or [DATA2]
    Section, // from the marker to before the next section marker
};

struct RendererDef {
    int column;
    int startKind;
    Range range;
    FieldFn fields;      // nullptr: FORMAT items are ignored
    bool resetPosition;  // start at the top left corner of a device
    bool aligned;        // [CENTER] / [RIGHT] / [LEFT] place the printed lines
    int blankFields;     // > 0: the blank twin, with this many fields of the full renderer
};

const QString kCancelText = QStringLiteral("キャンセル");
const QString kNotCancelled = QStringLiteral("　　　　　");

Field num(std::int32_t v) { return {FieldValue::ofLong(v), Form::Number}; }
Field num(Currency v) { return {FieldValue::ofCurrency(v), Form::Number}; }
Field date(double v) { return {FieldValue::ofDate(v), Form::Number}; }
// A stored text goes to the layout at most its field's size: the formatting copies it whole.
using Lens = std::array<std::int32_t, core::kFieldLenCount>;
constexpr int kCategoryLen = 20;
// "顧客コード=" or "商品コード=" and the code, where the master has no name for it.
int nameOrCodeLen(const Lens& len, int name, int code) {
    return std::max(len[size_t(name)], 6 + len[size_t(code)]);
}
Field cut(const QString& s, int size) {
    return {FieldValue::ofText(text::shownPart(s, size)), Form::Cut};
}
Field cut(const QString& s, const Lens& len, int entry) {
    return cut(s, len[size_t(entry)]);
}
Field cancelMark(const QString& s) {
    return {FieldValue::ofText(s == QLatin1String("X") ? kCancelText : kNotCancelled), Form::CancelMark};
}

bool goodsField(const GoodsRec& r, const Lens& len, int n, Field& f) {
    switch (n) {
    case 1: f = num(r.商品No); return true;
    case 2:
        f = cut(r.商品コード, len, core::kLenGoodsCode);
        return true;
    case 3:
        f = cut(r.商品名, len, core::kLenGoodsName);
        return true;
    case 4: f = num(r.個別定価); return true;
    case 5: f = num(r.個別仕切値); return true;
    case 6: f = num(r.個別原価); return true;
    case 7: f = {FieldValue::ofSingle(r.消費税率), Form::Number}; return true;
    case 8: f = num(r.在庫量); return true;
    case 9: f = num(r.在庫発注点); return true;
    case 10: // runs past its column
        f = {FieldValue::ofText(text::shownPart(r.商品カテゴリ, kCategoryLen)), Form::Number};
        return true;
    default: return false;
    }
}

bool clientField(const ClientRec& r, const Lens& len, int n, Field& f) {
    using namespace core;
    switch (n) {
    case 1: f = num(r.顧客No); return true;
    case 2:
        f = cut(r.顧客コード, len, kLenClientCode);
        return true;
    case 3:
        f = cut(r.顧客名, len, kLenClientName);
        return true;
    case 4:
        f = cut(r.郵便番号, len, kLenZip);
        return true;
    case 5:
        f = cut(r.住所, len, kLenAddress);
        return true;
    case 6:
        f = cut(r.TEL, len, kLenTel);
        return true;
    case 7:
        f = cut(r.FAX, len, kLenFax);
        return true;
    case 8:
        f = cut(r.EMail, len, kLenMail);
        return true;
    default: return false;
    }
}

bool employeeField(const EmployeeRec& r, const Lens& len, int n, Field& f) {
    switch (n) {
    case 1: f = num(r.社員No); return true;
    case 2:
        f = cut(r.社員コード, len, core::kLenEmployeeCode);
        return true;
    case 3:
        f = cut(r.氏名, len, core::kLenEmployeeName);
        return true;
    default: return false;
    }
}

bool orderField(const OrderRec& r, const Lens& len, int n, Field& f) {
    switch (n) {
    case 1: f = num(r.受注No); return true;
    case 2:
        f = cut(r.顧客コード, len, core::kLenClientCode);
        return true;
    case 3:
        f = cut(r.社員コード, len, core::kLenEmployeeCode);
        return true;
    case 4: f = num(r.定価金額); return true;
    case 5: f = num(r.仕切値); return true;
    case 6: f = num(r.原価); return true;
    case 7: f = num(r.販売金額); return true;
    case 8: f = num(r.消費税額); return true;
    case 9: f = num(r.送料); return true;
    case 10: f = date(r.受注日付); return true;
    case 11: f = {FieldValue::ofDate(r.入金日), Form::BlankDate}; return true;
    case 12: f = cancelMark(r.キャンセル); return true;
    default: return false;
    }
}

bool orderLineField(const OrderLineRec& r, const Lens& len, int n, Field& f) {
    switch (n) {
    case 1: f = num(r.個別No); return true;
    case 2: f = num(r.受注No); return true;
    case 3:
        f = cut(r.商品コード, len, core::kLenGoodsCode);
        return true;
    case 4: f = num(r.個数); return true;
    case 5: f = num(r.個別定価); return true;
    case 6: f = num(r.個別仕切値); return true;
    case 7: f = num(r.個別原価); return true;
    case 8: f = num(r.個別販売価格); return true;
    case 9: f = num(r.個別消費税); return true;
    case 10: f = cancelMark(r.キャンセル); return true;
    default: return false;
    }
}

bool invoiceHeadField(const ReportState& rs, int n, Field& f) {
    const InvoiceHeadRec& r = rs.gRecInvHead;
    const Lens& len = rs.app.gFieldLen;
    switch (n) {
    case 1:
        f = cut(r.顧客名, nameOrCodeLen(len, core::kLenClientName, core::kLenClientCode));
        return true;
    case 2: f = date(db::toOleDate(rs.today())); return true;
    case 3: f = num(r.受注No); return true;
    case 4: f = date(r.受注日付); return true;
    case 5: f = num(r.販売金額); return true;
    case 6: f = num(r.消費税額); return true;
    case 7: f = num(r.送料); return true;
    case 8: f = num(r.販売金額 + r.消費税額 + r.送料); return true;
    default: return false;
    }
}

bool invoiceLineField(const ReportState& rs, int n, Field& f) {
    const InvoiceLineRec& r = rs.gRecInvLine;
    const Lens& len = rs.app.gFieldLen;
    switch (n) {
    case 1:
        f = cut(r.商品コード, len, core::kLenGoodsCode);
        return true;
    case 2:
        f = cut(r.商品名, nameOrCodeLen(len, core::kLenGoodsName, core::kLenGoodsCode));
        return true;
    case 3: f = num(r.個別販売価格); return true;
    case 4: f = num(r.個数); return true;
    case 5:
        f = core::isSet(rs.app.gCompany.TaxPerLine) ? num(r.個別消費税) : Field{{}, Form::PatternBlanks};
        return true;
    default: return false;
    }
}

bool companyField(const ReportState& rs, int n, Field& f) {
    const core::CompanyInfo& c = rs.app.gCompany;
    const QString* fields[] = {&c.CompanyName, &c.ZipCode, &c.Address1, &c.Address2, &c.Address3,
                               &c.Tel,         &c.Fax,     &c.Web,      &c.Mail};
    if (n < 1 || n > 9)
        return false;
    f = {FieldValue::ofText(*fields[n - 1]), Form::Cut}; // from the control file, read to its own sizes
    return true;
}

template <auto Buffer, auto Fn>
bool bufferField(const ReportState& rs, int n, Field& f) {
    return Fn(rs.*Buffer, rs.app.gFieldLen, n, f);
}

void appendBlanks(QString& s, qsizetype n) {
    if (n > 0)
        s.resize(s.size() + n, QLatin1Char(' '));
}

// Appends n characters to s: blanks, then the text.
void appendPadded(QString& s, qsizetype blanks, const char16_t* text, qsizetype n) {
    blanks = std::max<qsizetype>(blanks, 0);
    const qsizetype at = s.size();
    s.resize(at + blanks + n);
    char16_t* out = reinterpret_cast<char16_t*>(s.data()) + at;
    std::fill_n(out, blanks, u' ');
    std::copy_n(text, n, out + blanks);
}

// Appends the field in its form to the pending line, formatted in one go and added to the line at once.
void appendField(const Field& f, const FormatPattern& pattern, QString& pending) {
    if (f.form == Form::PatternBlanks) {
        appendBlanks(pending, pattern.pattern().size());
        return;
    }
    Chars text;
    pattern.format(f.value, text);
    const qsizetype n = text.size();
    const int width = pattern.width();
    switch (f.form) {
    case Form::Cut:
        appendPadded(pending, 0, text.constData(), text::fittingLength(QStringView(text.constData(), n), width));
        return;
    case Form::BlankDate:
        if (f.value.d == 0) {
            appendBlanks(pending, std::max<qsizetype>(width, n));
            return;
        }
        [[fallthrough]];
    default:
        appendPadded(pending, width - n, text.constData(), n);
        return;
    }
}

enum class Align { Left, Center, Right };

bool isBlank(QChar c) { return c == u' '; }

// The rows of the renderer's section in its column of t; false when the layout has none.
bool findRange(const FrmtTables& t, const RendererDef& def, int& first, int& last) {
    const int col = def.column;
    const int count = t.rows(col);
    const int start = t.firstRow(def.startKind, col);
    if (!start)
        return false;
    if (def.range == Range::Section) {
        if (start == count)
            return false;
        first = start;
        last = t.sectionEnd(def.startKind, col) - 1;
        return true;
    }
    for (int row = start + 1; row <= count; ++row) {
        const int k = t.kind(row, col);
        if (k == kTokData || (def.range == Range::Header2 && k == kTokData2)) {
            first = start;
            last = row - 1;
            return true;
        }
    }
    return false;
}

double scaledFontSize(int n, double scale) { return std::max(1.0, std::floor(n * scale + 0.99)); }

// What a walk draws with: the layout, the font scale and its working room.
struct Env {
    const FrmtTables& frmt;
    double scale;
    QString& pending;
    QString& word;
};

// A field as a section put off keeps it (deferSection), to be formatted when its page is laid out: its
// form and type in one character, then a number's 64 bits in four, or a text's length in two and the text.
constexpr char16_t kAbsent = 0xFFFF; // the record has no such field

void keepBits(std::uint64_t bits, QString& out) {
    for (int i = 0; i < 4; ++i)
        out += QChar(char16_t(bits >> (16 * i)));
}

std::uint64_t readBits(QStringView in) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= std::uint64_t(in[i].unicode()) << (16 * i);
    return bits;
}

void keepField(const Field& f, QString& out) {
    const FieldValue& v = f.value;
    out += QChar(char16_t(int(f.form) << 8 | int(v.type)));
    switch (v.type) {
    case FieldValue::Type::Long:
    case FieldValue::Type::Currency:
        keepBits(std::uint64_t(v.i), out);
        break;
    case FieldValue::Type::Single:
    case FieldValue::Type::Date:
        keepBits(std::bit_cast<std::uint64_t>(v.d), out);
        break;
    case FieldValue::Type::Text:
        out += QChar(char16_t(v.s.size()));
        out += QChar(char16_t(std::uint64_t(v.s.size()) >> 16));
        out += v.s;
        break;
    }
}

// The next field kept in, moving in past it; false for a field the record did not have (or no more).
bool readField(QStringView& in, Field& f) {
    if (in.isEmpty())
        return false;
    const char16_t head = in[0].unicode();
    in = in.sliced(1);
    if (head == kAbsent)
        return false;
    f.form = Form(head >> 8);
    f.value.type = FieldValue::Type(head & 0xFF);
    switch (f.value.type) {
    case FieldValue::Type::Long:
    case FieldValue::Type::Currency:
    case FieldValue::Type::Single:
    case FieldValue::Type::Date:
        if (in.size() < 4)
            return false;
        f.value.i = std::int64_t(readBits(in));
        f.value.d = std::bit_cast<double>(readBits(in));
        in = in.sliced(4);
        return true;
    case FieldValue::Type::Text: {
        if (in.size() < 2)
            return false;
        const auto n = qsizetype(in[0].unicode() | std::uint32_t(in[1].unicode()) << 16);
        in = in.sliced(2);
        f.value.s = in.first(std::min(n, in.size()));
        in = in.sliced(f.value.s.size());
        return true;
    }
    }
    return false;
}

class Walk {
public:
    // Fields come from the record in rs or, without one, from the texts kept when the section was put off.
    Walk(const RendererDef& def, const Env& env, const ReportState* rs, RenderTarget& target, bool toDevice,
         QStringView kept = {})
        : def_(def), env_(env), rs_(rs), target_(target), toDevice_(toDevice), pending_(env.pending),
          kept_(kept) {
        pending_.resize(0); // keeps the buffer's room from the last call
    }

    void run() {
        int first = 0, last = 0;
        if (!findRange(env_.frmt, def_, first, last))
            return;
        if (def_.resetPosition && toDevice_) {
            target_.setCurrentX(0);
            target_.setCurrentY(0);
        }
        const FrmtTables& t = env_.frmt;
        const int col = def_.column;
        for (int row = first; row <= last; ++row) {
            switch (t.kind(row, col)) {
            case kTokHeaderText:
                if (def_.blankFields > 0) {
                    pending_ += QLatin1Char(' ');
                } else {
                    const qsizetype at = pending_.size();
                    pending_ += t.str(row, col);
                    if (toDevice_) place(at, t.cells(row, col));
                }
                break;
            case kTokSpace:
                if (def_.blankFields > 0) {
                    if (t.num(row, col) >= 1)
                        pending_ += QLatin1Char(' ');
                } else {
                    appendBlanks(pending_, t.num(row, col));
                    column_ += std::max(0, t.num(row, col));
                }
                break;
            case kTokCrLf:
                lineBreak(t.num(row, col));
                break;
            case kTokFontSize:
                fontSize(t.num(row, col));
                break;
            case kTokFormat:
                format(t.pattern(row, col));
                break;
            case kTokCenter:
                if (def_.aligned)
                    align_ = Align::Center;
                break;
            case kTokRight:
                if (def_.aligned)
                    align_ = Align::Right;
                break;
            case kTokLeft:
                if (def_.aligned)
                    align_ = Align::Left;
                break;
            default:
                break;
            }
        }
        if (!pending_.isEmpty()) {
            if (toDevice_)
                printPending();
            else
                target_.appendText(pending_);
        }
    }

private:
    // A heading or a field put on the pending line: on a device it is drawn at its column of the layout.
    void place(qsizetype at, int cells) {
        pieces_.push_back({at, pending_.size(), column_, cells});
        column_ += cells;
    }

    void printPending() {
        if (!printInColumns())
            printWhole();
        pending_.resize(0);
        pieces_.clear();
        column_ = 0;
    }

    // Each word of the line at its cell of the layout, a right-filled field (an amount) ending at its
    // column's right edge: a face whose glyphs are not exactly half or whole cells wide, or a text shorter
    // than its field, moves no column. Only a text running past its field pushes what follows. False
    // when the line draws nothing.
    bool printInColumns() {
        struct Word {
            qsizetype from;
            qsizetype size;
            int cell; // where it starts, or for a right-filled field where it ends
            bool right;
        };
        QVarLengthArray<Word, 48> words;
        int end = 0; // the cell after the text so far
        for (const Piece& p : pieces_) {
            const QStringView s = QStringView(pending_).sliced(p.from, p.to - p.from);
            qsizetype a = 0, b = s.size();
            while (a < b && isBlank(s[a]))
                ++a;
            while (b > a && isBlank(s[b - 1]))
                --b;
            const QStringView ink = s.sliced(a, b - a);
            const int inkCells = text::displayWidth(ink);
            const bool oneWord = std::none_of(ink.begin(), ink.end(), isBlank);
            if (a > 0 && b == s.size() && oneWord && inkCells <= p.cells && p.column + p.cells - inkCells >= end) {
                words.push_back({p.from + a, ink.size(), p.column + p.cells, true});
                end = p.column + p.cells;
                continue;
            }
            int cell = p.column;
            for (qsizetype i = 0; i < s.size();) {
                if (isBlank(s[i])) {
                    cell += text::displayWidth(s[i++]);
                    continue;
                }
                qsizetype j = i;
                while (j < s.size() && !isBlank(s[j]))
                    ++j;
                const int cells = text::displayWidth(s.sliced(i, j - i));
                cell = std::max(cell, end);
                words.push_back({p.from + i, j - i, cell, false});
                cell += cells;
                end = cell;
                i = j;
            }
        }
        if (words.empty())
            return false;
        const double cell = target_.textWidth(QStringLiteral(" "));
        double x0 = target_.currentX();
        if (def_.aligned) {
            const double width = std::max(end, column_) * cell;
            x0 = align_ == Align::Left ? 0 : align_ == Align::Center ? (target_.scaleWidth() - width) / 2
                                                                      : target_.scaleWidth() - width;
        }
        const double y = target_.currentY();
        QString& text = env_.word; // a new text for each word cost more than drawing it
        for (const Word& w : words) {
            text.resize(0);
            text.append(QStringView(pending_).sliced(w.from, w.size));
            target_.setCurrentX(x0 + w.cell * cell - (w.right ? target_.textWidth(text) : 0));
            target_.setCurrentY(y);
            target_.print(text);
        }
        return true;
    }

    void printWhole() {
        if (def_.aligned) {
            switch (align_) {
            case Align::Left:
                target_.setCurrentX(0);
                break;
            case Align::Center:
                target_.setCurrentX((target_.scaleWidth() - target_.textWidth(pending_)) / 2);
                break;
            case Align::Right:
                target_.setCurrentX(target_.scaleWidth() - target_.textWidth(pending_));
                break;
            }
        }
        target_.print(pending_);
    }

    // A device moves 2n - 1 lines (the pending line, then n - 1 prints of CR LF that each move two);
    // a text gets the line and n line ends.
    void lineBreak(int n) {
        if (toDevice_) {
            printPending();
            for (int i = 1; i < n; ++i)
                target_.print(QStringLiteral("\r\n"));
            target_.setCurrentX(0);
        } else {
            for (int i = 0; i < n; ++i)
                pending_ += QStringLiteral("\r\n");
            target_.appendText(pending_);
            pending_.resize(0);
        }
    }

    void fontSize(int n) {
        if (!toDevice_)
            return;
        if (!pending_.isEmpty())
            printPending();
        target_.setFontSize(scaledFontSize(n, env_.scale));
    }

    void format(const FormatPattern& pattern) {
        if (def_.blankFields > 0) {
            if (field_ <= def_.blankFields) {
                pending_ += QLatin1Char(' ');
                ++field_;
            }
            return;
        }
        if (!def_.fields)
            return;
        Field f;
        if (rs_ ? def_.fields(*rs_, field_, f) : readField(kept_, f)) {
            const qsizetype at = pending_.size();
            appendField(f, pattern, pending_);
            if (toDevice_) // a text target keeps no places: their cells are not counted for it
                place(at, f.form == Form::PatternBlanks ? int(pattern.pattern().size()) : pattern.cells());
        }
        ++field_;
    }

    const RendererDef& def_;
    const Env env_;
    const ReportState* rs_;
    RenderTarget& target_;
    bool toDevice_;
    QString& pending_;
    QStringView kept_;
    // The headings and fields of the pending line, and the layout's cell after the last of them.
    struct Piece {
        qsizetype from;
        qsizetype to;
        int column;
        int cells;
    };
    QVarLengthArray<Piece, 24> pieces_;
    int column_ = 0;
    int field_ = 1;
    Align align_ = Align::Left;
};

using S = ReportState;

constexpr RendererDef header(int column, bool reset) {
    return {column, kTokHeader, Range::Header, nullptr, reset, false, 0};
}
constexpr RendererDef data(int column, int startKind, FieldFn fields) {
    return {column, startKind, Range::Section, fields, false, false, 0};
}

enum Def {
    HeaderComm, DataComm, HeaderCli, DataCli, HeaderEmp, DataEmp, HeaderRecG, DataRecG, HeaderRecD, DataRecD,
    HeaderLack, DataLack, HeaderInfM, DataInfM, HeaderInfC, DataInfC, HeaderInfS, DataInfS, HeaderGetD,
    DataGetD, HeaderGetY, DataGetY, HeaderInfA, Header2InfA, DataInfA, Data2InfA, HeaderCncl, Header2Cncl,
    DataCncl, Data2Cncl, HeaderInv, HeaderBlankInv, DataInv, DataBlankInv, FooterInv, kDefCount
};

constexpr RendererDef kDefs[kDefCount] = {
    header(kComm, true),
    data(kComm, kTokData, bufferField<&S::gRecComm, goodsField>),
    header(kCli, true),
    data(kCli, kTokData, bufferField<&S::gRecCli, clientField>),
    header(kEmp, true),
    data(kEmp, kTokData, bufferField<&S::gRecEmp, employeeField>),
    header(kRecG, true),
    data(kRecG, kTokData, bufferField<&S::gRecRecG, orderField>),
    header(kRecD, true),
    data(kRecD, kTokData, bufferField<&S::gRecRecD, orderLineField>),
    header(kLack, true),
    data(kLack, kTokData, bufferField<&S::gRecLack, goodsField>),
    header(kInfM, false),
    data(kInfM, kTokData, bufferField<&S::gRecInfM, orderLineField>),
    header(kInfC, false),
    data(kInfC, kTokData, bufferField<&S::gRecInfC, orderField>),
    header(kInfS, false),
    data(kInfS, kTokData, bufferField<&S::gRecInfS, orderField>),
    header(kGetD, false),
    data(kGetD, kTokData, bufferField<&S::gRecGetD, orderField>),
    header(kGetY, false),
    data(kGetY, kTokData, bufferField<&S::gRecGetY, orderField>),
    header(kInfA, false),
    {kInfA, kTokHeader2, Range::Header2, nullptr, false, false, 0},
    data(kInfA, kTokData, bufferField<&S::gRecInfA, orderField>),
    data(kInfA, kTokData2, bufferField<&S::gRecInfALine, orderLineField>),
    header(kCncl, false),
    {kCncl, kTokHeader2, Range::Header2, nullptr, false, false, 0},
    data(kCncl, kTokData, bufferField<&S::gRecCncl, orderField>),
    data(kCncl, kTokData2, bufferField<&S::gRecCnclLine, orderLineField>),
    {kInv, kTokHeader, Range::Section, invoiceHeadField, false, true, 0},
    {kInv, kTokHeader, Range::Section, nullptr, false, true, 8},
    {kInv, kTokData, Range::Section, invoiceLineField, false, true, 0},
    {kInv, kTokData, Range::Section, nullptr, false, true, 5},
    {kInv, kTokFooter, Range::Section, companyField, false, true, 0},
};

} // namespace

// Lays out the sections a preview put off, from the values of their fields, with the layout and font scale
// they were put off with: the report's own may be loaded again before the pages are shown.
class SectionDrawer final : public print::Drawer {
public:
    SectionDrawer(const FrmtTables& from, int column, double scale)
        : column_(column), scale_(scale), generation_(from.generation(column)) {
        frmt_.copyColumn(from, column);
    }
    bool holds(const FrmtTables& t, int column, double scale) const {
        return column == column_ && scale == scale_ && t.generation(column) == generation_;
    }
    void draw(RenderTarget& target, int what, QStringView args) const override {
        if (what < 0 || what >= kDefCount)
            return;
        Walk(kDefs[what], Env{frmt_, scale_, pending_, word_}, nullptr, target, true, args).run();
    }

private:
    FrmtTables frmt_;
    int column_;
    double scale_;
    std::uint64_t generation_;
    mutable QString pending_;
    mutable QString word_;
};

namespace {

// A section on a target that shows its pages later: only the values of its fields are taken now, and the
// target has the section laid out, the values formatted, when the page is shown.
void deferSection(const RendererDef& def, ReportState& rs, RenderTarget& target) {
    const FrmtTables& t = rs.frmt;
    int first = 0, last = 0;
    if (!findRange(t, def, first, last))
        return; // the layout has no such section: nothing is drawn
    double size = target.fontSize();
    QString& args = rs.argsBuffer;
    args.resize(0);
    int field = 1;
    for (int row = first; row <= last; ++row) {
        const int kind = t.kind(row, def.column);
        if (kind == kTokFontSize) {
            size = scaledFontSize(t.num(row, def.column), rs.gPrintScale);
        } else if (kind == kTokFormat && def.fields && def.blankFields == 0) {
            Field f;
            if (def.fields(rs, field++, f))
                keepField(f, args);
            else
                args += QChar(kAbsent);
        }
    }
    std::shared_ptr<const SectionDrawer>& drawer = rs.drawer;
    if (!drawer || !drawer->holds(rs.frmt, def.column, rs.gPrintScale))
        drawer = std::make_shared<const SectionDrawer>(rs.frmt, def.column, rs.gPrintScale);
    target.defer(drawer, int(&def - kDefs), args, size);
}

void render(const RendererDef& def, ReportState& rs, RenderTarget& target, bool toDevice) {
    if (toDevice && target.defers()) {
        deferSection(def, rs, target);
        return;
    }
    Walk(def, Env{rs.frmt, rs.gPrintScale, rs.pendingBuffer, rs.wordBuffer}, &rs, target, toDevice).run();
}

} // namespace

#define VARNOX_RENDERER(name, def)                                                                        \
    void name(ReportState& rs, RenderTarget& target, const QString&, bool toDevice) {                     \
        render(def, rs, target, toDevice);                                                                \
    }

VARNOX_RENDERER(RenderHeaderComm, kDefs[HeaderComm])
VARNOX_RENDERER(RenderDataComm, kDefs[DataComm])
VARNOX_RENDERER(RenderHeaderCli, kDefs[HeaderCli])
VARNOX_RENDERER(RenderDataCli, kDefs[DataCli])
VARNOX_RENDERER(RenderHeaderEmp, kDefs[HeaderEmp])
VARNOX_RENDERER(RenderDataEmp, kDefs[DataEmp])
VARNOX_RENDERER(RenderHeaderRecG, kDefs[HeaderRecG])
VARNOX_RENDERER(RenderDataRecG, kDefs[DataRecG])
VARNOX_RENDERER(RenderHeaderRecD, kDefs[HeaderRecD])
VARNOX_RENDERER(RenderDataRecD, kDefs[DataRecD])
VARNOX_RENDERER(RenderHeaderLack, kDefs[HeaderLack])
VARNOX_RENDERER(RenderDataLack, kDefs[DataLack])
VARNOX_RENDERER(RenderHeaderInfM, kDefs[HeaderInfM])
VARNOX_RENDERER(RenderDataInfM, kDefs[DataInfM])
VARNOX_RENDERER(RenderHeaderInfC, kDefs[HeaderInfC])
VARNOX_RENDERER(RenderDataInfC, kDefs[DataInfC])
VARNOX_RENDERER(RenderHeaderInfS, kDefs[HeaderInfS])
VARNOX_RENDERER(RenderDataInfS, kDefs[DataInfS])
VARNOX_RENDERER(RenderHeaderGetD, kDefs[HeaderGetD])
VARNOX_RENDERER(RenderDataGetD, kDefs[DataGetD])
VARNOX_RENDERER(RenderHeaderGetY, kDefs[HeaderGetY])
VARNOX_RENDERER(RenderDataGetY, kDefs[DataGetY])
VARNOX_RENDERER(RenderHeaderInfA, kDefs[HeaderInfA])
VARNOX_RENDERER(RenderHeader2InfA, kDefs[Header2InfA])
VARNOX_RENDERER(RenderDataInfA, kDefs[DataInfA])
VARNOX_RENDERER(RenderData2InfA, kDefs[Data2InfA])
VARNOX_RENDERER(RenderHeaderCncl, kDefs[HeaderCncl])
VARNOX_RENDERER(RenderHeader2Cncl, kDefs[Header2Cncl])
VARNOX_RENDERER(RenderDataCncl, kDefs[DataCncl])
VARNOX_RENDERER(RenderData2Cncl, kDefs[Data2Cncl])
VARNOX_RENDERER(RenderHeaderInv, kDefs[HeaderInv])
VARNOX_RENDERER(RenderHeaderBlankInv, kDefs[HeaderBlankInv])
VARNOX_RENDERER(RenderDataInv, kDefs[DataInv])
VARNOX_RENDERER(RenderDataBlankInv, kDefs[DataBlankInv])
VARNOX_RENDERER(RenderFooterInv, kDefs[FooterInv])

#undef VARNOX_RENDERER

void PrintPageNumber(RenderTarget& target, std::int32_t page) {
    const QString text = QStringLiteral("- ") + QString::number(page) + QStringLiteral(" -");
    // Whole twips as the printer's integer division gives them: rounded difference, quotient truncated.
    const double diff = std::nearbyint(target.scaleWidth() - target.textWidth(text));
    target.setCurrentX(std::trunc(diff / 2));
    target.setCurrentY(target.scaleHeight() - target.textHeight(text));
    target.print(text);
}

} // namespace reports
