#include "ui/MessageLines.h"

namespace ui {

namespace {

bool isLatin(QChar c) {
    return c.unicode() < 0x80 && c != QLatin1Char(' ');
}

bool isKatakana(QChar c) {
    return (c.unicode() >= 0x30A0 && c.unicode() <= 0x30FF) || c.unicode() == 0xFF70;
}

bool neverStarts(QChar c) {
    static const QString marks =
        QStringLiteral("、。，．,.:;!?)]}）」』】〕〉》〙〗！？：；ー・ぁぃぅぇぉっゃゅょゎゕゖ"
                       "ァィゥェォッャュョヮヵヶ々ゝゞヽヾ〜～％%");
    return marks.contains(c);
}

bool neverEnds(QChar c) {
    static const QString marks = QStringLiteral("（「『【〔〈《〘〖([{");
    return marks.contains(c);
}

// Whether a line may end before position i.
bool mayBreak(const QString& t, int i) {
    const QChar a = t[i - 1];
    const QChar b = t[i];
    if (b == QLatin1Char(' ')) return false; // the break goes after the spaces
    if (a == QLatin1Char(' ')) return true;
    if ((isLatin(a) && isLatin(b)) || (isKatakana(a) && isKatakana(b))) return false;
    return !neverStarts(b) && !neverEnds(a);
}

// Characters that count on a last line: marks alone do not make a line of their own.
int weight(const QString& line) {
    int n = 0;
    for (QChar c : line)
        n += c != QLatin1Char(' ') && !neverStarts(c) ? 1 : 0;
    return n;
}

} // namespace

QStringList breakLines(const QString& paragraph, const std::function<int(const QString&)>& measure,
                       int width) {
    const QString& t = paragraph;
    std::vector<int> starts; // where each line begins
    int start = 0;
    while (start < t.size()) {
        starts.push_back(start);
        if (measure(t.mid(start)) <= width) break;
        int cut = -1;
        int forced = start + 1;
        for (int i = start + 1; i < t.size(); ++i) {
            if (measure(t.mid(start, i - start).trimmed()) > width) break;
            forced = i;
            if (mayBreak(t, i)) cut = i;
        }
        start = cut > start ? cut : forced;
        while (start < t.size() && t[start] == QLatin1Char(' '))
            ++start;
    }
    // A last line of one character takes an earlier break where the line before has one.
    if (starts.size() >= 2 && weight(t.mid(starts.back())) <= 1) {
        const int from = starts[starts.size() - 2];
        for (int i = starts.back() - 1; i > from; --i)
            if (mayBreak(t, i) && measure(t.mid(i)) <= width) {
                starts.back() = i;
                break;
            }
    }
    QStringList lines;
    for (size_t n = 0; n < starts.size(); ++n) {
        const int end = n + 1 < starts.size() ? starts[n + 1] : int(t.size());
        lines << t.mid(starts[n], end - starts[n]).trimmed();
    }
    return lines;
}

bool isCommandLine(const QString& line) {
    return line.startsWith(QLatin1String("  ")) && !line.trimmed().isEmpty();
}

} // namespace ui
