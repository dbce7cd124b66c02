// The module firmware upload dialog: progress text and rounding, Escape ignored, the end of an
// upload (finished, failed, link lost) hides it with the bar at 0, a failure names the module and
// version, and a second set-up connects each signal once.
#include "device/devicedelegat.h"
#include "diagnostics/ui/modfmwuploaddialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class UploadFacade : public DeviceDelegat
{
public:
    int listeners(const char *signal) const { return receivers(signal); }
};

TEST(ModFmwUploadDialogTest, ProgressTextsAndRounding)
{
    const struct
    {
        double percent;
        int value;
        const char *text;
    } table[] = {{49.5, 50, "49.50%"},   {50.5, 50, "50.50%"}, {37.256, 37, "37.26%"},
                 {49.996, 50, "50.00%"}, {0.0, 0, "0.00%"},    {100.0, 100, "100.00%"}};
    UploadFacade f;
    ModFmwUploadDialog d;
    d.setupWidget(&f);
    d.setupWidget(&f);
    EXPECT_EQ(f.listeners(SIGNAL(modUploadProgress_SIG(ModuleDescriptor, uint16_t, double))), 1);
    const ModuleDescriptor io(SysModuleIO, 2);
    for (const auto &r : table) {
        Q_EMIT f.modUploadProgress_SIG(io, 105, r.percent);
        EXPECT_EQ(d.progressBar()->value(), r.value) << r.percent;
        EXPECT_EQ(d.progressBar()->format(), QString::fromLatin1(r.text)) << r.percent;
    }
    EXPECT_EQ(d.infoLabel()->text(), QStringLiteral("Uploading new firmware version(1.05) to module: Zerbin-IO[2]"));
    // A report that is no number leaves the bar as it was.
    Q_EMIT f.modUploadProgress_SIG(io, 105, std::nan(""));
    EXPECT_EQ(d.progressBar()->value(), 100);
    Q_EMIT f.modUploadProgress_SIG(ModuleDescriptor(SysModuleType(40), 1), 7, 1.0);
    EXPECT_EQ(d.infoLabel()->text(), QStringLiteral("Uploading new firmware version(0.07) to module: ?[1]"));
}

TEST(ModFmwUploadDialogTest, EndsHideTheDialogAndAFailureNamesModuleAndVersion)
{
    UploadFacade f;
    QWidget owner;
    auto *d = new ModFmwUploadDialog(&owner);
    d->setupWidget(&f);
    const ModuleDescriptor enc(SysModuleENC, 1);

    d->show();
    Q_EMIT f.modUploadProgress_SIG(enc, 305, 40.0);
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    Q_EMIT f.modUploadFinished_SIG(enc, 305);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->progressBar()->value(), 0);
    EXPECT_TRUE(d->lastError().isEmpty());
    // The texts stay until the next progress report.
    EXPECT_TRUE(d->infoLabel()->text().contains(QStringLiteral("3.05")));

    d->show();
    Q_EMIT f.modUploadProgress_SIG(enc, 306, 10.0);
    Q_EMIT f.connectionLost_SIG(UdpClientStatus(0));
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->lastError().isEmpty());

    d->show();
    Q_EMIT f.modUploadStarted_SIG(enc, 307);
    Q_EMIT f.modUploadError_SIG(enc);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->progressBar()->value(), 0);
    EXPECT_EQ(d->lastError(), QStringLiteral("The firmware upload of version 3.07 to module Zerbin-ENC[1] failed."));
    auto *box = owner.findChild<QMessageBox *>(QStringLiteral("modFmwUploadError"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), d->lastError());
    box->close();
}

} // namespace
