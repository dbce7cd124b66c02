#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class DeviceDelegat;
class QLabel;
class QPushButton;

// The link statistics page: reply times and error counters as the facade announces them,
// cached as they arrive and written into the labels four times a second while the page is
// shown. "Reset Stats" asks the link to restart its counters (one request per click).
class UdpDiagWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UdpDiagWidget(QWidget *parent = nullptr);

    void setupWidget(DeviceDelegat *device);

    // The value label of a statistic by its object name ("lbMinReplyTime", ...).
    QLabel *valueLabel(const char *objectName) const;
    QPushButton *resetButton() const { return m_reset; }
    const QTimer &timer() const { return m_timer; }

Q_SIGNALS:
    void resetUdpStats_SIG();

private Q_SLOTS:
    void udpMinRplTimeChanged_SLOT(double ms);
    void udpMaxRplTimeChanged_SLOT(double ms);
    void udpAvgRplTimeChanged_SLOT(double ms);
    void udpMaxRetriesCntChanged_SLOT(uint32_t count);
    void udpErrRetryCntChanged_SLOT(uint32_t count);
    void udpErrIncompleteHdrCntChanged_SLOT(uint32_t count);
    void udpErrHdrCRCCntChanged_SLOT(uint32_t count);
    void udpErrDataCRCCntChanged_SLOT(uint32_t count);
    void udpErrTrIdMismatchCntChanged_SLOT(uint32_t count);
    void udpErrTimeoutCntChanged_SLOT(uint32_t count);
    void udpErrDataOrderCntChanged_SLOT(uint32_t count);
    void udpErrDataSizeCntChanged_SLOT(uint32_t count);
    void uiUpdate_SLOT();
    void btnResetClicked_SLOT();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<DeviceDelegat> m_device;
    QTimer m_timer;
    QPushButton *m_reset = nullptr;

    double m_minRpl = 0, m_maxRpl = 0, m_avgRpl = 0;
    uint32_t m_maxRetries = 0, m_retry = 0, m_incompleteHdr = 0, m_hdrCrc = 0, m_dataCrc = 0, m_trId = 0, m_timeout = 0,
             m_dataOrder = 0, m_dataSize = 0;
};
