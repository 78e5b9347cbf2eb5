/*
 * Tests window helpers and the message service. Wait lets queued events run while it lasts.
 * DisableCloseButton leaves CloseByCode as the only way to close a window. The recording service
 * notes each box it is asked to show and gives queued answers. The screen service's show() blocks
 * until the box is answered, so a timer plays the user: it finds the active modal box, presses
 * keys or reads it, then clicks OK.
 */
#include "ui/MessageService.h"
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Wait, ZeroReturnsAtOnceAndEventsKeepRunning) {
    // Only the lower bounds are the clock's: how soon it comes back is the machine's (a hang is ctest's).
    bool posted = false;
    // A zero-delay timer runs only if Wait(0) lets the event loop turn, so posted shows that
    // events are processed even for a zero wait.
    QTimer::singleShot(0, [&] { posted = true; });
    ui::Wait(0);
    EXPECT_TRUE(posted);

    bool fired = false;
    // The 50 ms timer can fire inside the wait only if events keep running throughout. Wait(0.3)
    // means 0.3 seconds, so the elapsed time must be at least 300 ms.
    QTimer::singleShot(50, [&] { fired = true; });
    QElapsedTimer t;
    t.start();
    ui::Wait(0.3);
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_TRUE(fired);
}

TEST(DisableCloseButton, OnlyTheWindowsOwnCodeClosesIt) {
    QDialog d;
    d.show();
    ui::DisableCloseButton(&d);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // Neither close() nor Escape, which a dialog would otherwise take as a reject, hides the
    // window; only CloseByCode does.
    EXPECT_FALSE(d.close());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(ui::CloseByCode(&d));
    EXPECT_FALSE(d.isVisible());
}

TEST(DisableCloseButton, WindowWithChildrenBeforeItIsShown) {
    QWidget w;
    new QWidget(&w); // a child must not be taken for the filter
    ui::DisableCloseButton(&w);
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(ui::CloseByCode(&w));
}

TEST(MessageService, RecordsTextTitleButtonsAndBeep) {
    ui::RecordingMessageService rec;
    ui::setMessageService(&rec);
    ui::messages().error("失敗しました。");
    // The one queued No makes the first ask false, and the second ask, with nothing queued, comes
    // back true. Of the three boxes only the error beeps, so beeps() is 1.
    rec.queueAnswer(ui::Answer::No);
    EXPECT_FALSE(ui::messages().ask("よろしいですか？", "確認"));
    EXPECT_TRUE(ui::messages().ask("もう一度？"));
    // Reset before rec, a local, goes out of scope, so no later message reaches it.
    ui::setMessageService(nullptr);
    ASSERT_EQ(rec.shown().size(), 3u);
    EXPECT_EQ(rec.shown()[0].title, "Varnox");
    EXPECT_TRUE(rec.shown()[0].beepBefore);
    EXPECT_EQ(rec.shown()[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(rec.shown()[0].icon, ui::Icon::None);
    EXPECT_EQ(rec.shown()[1].title, "確認");
    EXPECT_FALSE(rec.shown()[1].beepBefore);
    EXPECT_EQ(rec.beeps(), 1);
}

TEST(DesktopBehaviour, AMessageBoxIsWideEnoughForItsTitle) {
    // Titles of the program's own boxes, the longest among them; the text is short. The person answering
    // is a timer that notes the box's width and presses OK.
    ui::QtMessageService screen;
    for (const char* title : {"Varnox", "データベース読み込み中にエラーが発生しました", "手動で行ってください"}) {
        int width = 0;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            // The timer polls every 10 ms while show() runs the box's own loop; only a visible
            // modal QMessageBox is measured.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                // The short wait lets pending events run before the width is read.
                QTest::qWait(20);
                width = box->width();
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start();
        screen.show(QStringLiteral("OK?"), QString::fromUtf8(title), ui::Buttons::Ok, ui::Icon::None);
        answer.stop();
        const QFontMetrics fm(QApplication::font("QMdiSubWindowTitleBar"));
        // Room for the caption, the window icon and three title-bar buttons.
        EXPECT_GE(width, fm.horizontalAdvance(QString::fromUtf8(title)) + 90) << title;
    }
}

TEST(MessageBox, ACommandStaysWholeJapaneseBreaksWhereItMayAndCtrlCCopiesTheWholeText) {
    const QString command =
        QStringLiteral("  sqlite3 '/home/事務/会社データ/shop.vrd' .dump | sed 's/^ROLLBACK; -- due to "
                       "errors$/COMMIT;/' | sqlite3 '/home/事務/会社データ/shop_修復.vrd'");
    const QString text =
        QStringLiteral("ＤＢファイルが壊れています。バックアップがない場合は、このＤＢを開いているVarnoxを"
                       "すべて終了してから、端末で「次のように」実行してください。\n") +
        command;
    ui::QtMessageService screen;
    // The test runs twice, once with Ctrl+C alone and once with Ctrl+A then Ctrl+C; both times the
    // clipboard must end up holding the whole text.
    for (const auto& keys : {QList{Qt::Key_C}, QList{Qt::Key_A, Qt::Key_C}}) {
        QGuiApplication::clipboard()->clear();
        QStringList lines;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow()) return;
            // Stopping first keeps a later tick from sending the keys again while the box is still
            // open.
            answer.stop();
            for (Qt::Key key : keys) // from the keyboard alone, the focus where the box put it
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, key,
                                Qt::ControlModifier);
            // The label's rich text is turned back into plain lines, so the split shows the lines
            // as the box laid them out.
            if (auto* shown = box->findChild<QLabel*>(QStringLiteral("messageText")))
                lines = QTextDocumentFragment::fromHtml(shown->text()).toPlainText().split(u'\n');
            box->button(QMessageBox::Ok)->click();
        });
        answer.start();
        screen.show(text, QStringLiteral("Varnox"), ui::Buttons::Ok, ui::Icon::Critical);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
        ASSERT_GE(lines.size(), 3) << lines.join(u'|').toStdString();
        // The command must come out as one unbroken last line. Every earlier line must hold more
        // than two characters and must not start with 。, 、 or 」.
        EXPECT_EQ(lines.back(), command);
        for (const QString& line : lines.first(lines.size() - 1)) {
            EXPECT_FALSE(QStringLiteral("。、」").contains(line.front())) << line.toStdString();
            EXPECT_GT(line.size(), 2) << line.toStdString();
        }
    }
}
