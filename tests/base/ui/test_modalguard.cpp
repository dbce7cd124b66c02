// The test programs' guard against modal boxes that nobody answers (tests/support/modalguard.h):
// such a box fails the running test and is closed, so the program goes on instead of waiting in
// the box until the suite's time limit ends it.
#include "support/modalguard.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

QMessageBox::StandardButton askToOverwrite()
{
    return QMessageBox::question(nullptr, QStringLiteral("Confirm"), QStringLiteral("Overwrite the configuration?"),
                                 QMessageBox::Yes | QMessageBox::No);
}

} // namespace

TEST(UnansweredModalGuard, AnUnansweredQuestionFailsTheTestAndIsClosedAnAnsweredOneDoesNot)
{
    ::testing::TestPartResultArray failures;
    QMessageBox::StandardButton unanswered = QMessageBox::Yes;
    QMessageBox::StandardButton answered = QMessageBox::NoButton;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        testutil::UnansweredModalGuard guard(300);
        unanswered = askToOverwrite();
        // Answered at once; the bound of that showing then ends without effect.
        QTimer::singleShot(0, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        answered = askToOverwrite();
        QTest::qWait(600);
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_THAT(failures.GetTestPartResult(0).message(),
                ::testing::HasSubstr("unanswered for 300 ms and is closed: \"Confirm: Overwrite the configuration?\""));
    EXPECT_NE(unanswered, QMessageBox::Yes);
    EXPECT_EQ(answered, QMessageBox::Yes);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
