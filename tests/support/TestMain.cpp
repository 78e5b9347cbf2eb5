// Test entry: one QApplication for widget tests, and settings/XDG folders pointed at a temporary place.
#include "support/TestEnv.h"
#include "ui/DesktopBehaviour.h"

#include "ui/GuardedApplication.h"
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One line per test case to the file ./test.sh names, which lists at the end what was skipped and why:
// "passed", "failed" or "skipped", the program, the case and the skip's own message.
class CaseLog : public ::testing::EmptyTestEventListener {
  public:
    CaseLog(const QByteArray& file, const char* program)
        : file_(file), program_(QFileInfo(QString::fromLocal8Bit(program)).fileName().toLocal8Bit()) {}
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const ::testing::TestResult& r = *info.result();
        QByteArray line = r.Skipped() ? "skipped " : r.Failed() ? "failed " : "passed ";
        line += program_ + ' ' + info.test_suite_name() + '.' + info.name();
        for (int i = 0; i < r.total_part_count(); ++i)
            if (r.GetTestPartResult(i).skipped()) line += QByteArray(": ") + r.GetTestPartResult(i).message();
        line = line.simplified() + '\n';
        // One write to a file opened for appending: the lines of programs running side by side never mix.
        const int fd = ::open(file_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        const ssize_t ignored = ::write(fd, line.constData(), size_t(line.size()));
        (void)ignored;
        ::close(fd);
    }

  private:
    QByteArray file_, program_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Read and unset at once: a test that starts this program again as its child does not count its cases.
    const QByteArray caseLog = qgetenv("VARNOX_TEST_CASES");
    qunsetenv("VARNOX_TEST_CASES");
    testenv::isolateUserFolders();
    ui::GuardedApplication app(argc, argv);
    ui::installDesktopBehaviour(); // as both programs do at start
    ::testing::InitGoogleTest(&argc, argv);
    if (!caseLog.isEmpty())
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseLog(caseLog, argv[0]));
    return RUN_ALL_TESTS();
}
