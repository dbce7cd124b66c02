#include "mainwindow/deviceselectiondialog.h"

#include "device/devicedelegat.h"
#include "engine/engine.h"
#include "mainwindow/dialogslog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kReferenceDpi = 110.523;
constexpr int kDesignedWidth = 655;
constexpr int kDesignedHeight = 340;
constexpr int kLogoWidth = 150;
constexpr int kLogoHeight = 32;

bool sameController(const ZerbinDescriptor &a, const ZerbinDescriptor &b)
{
    return a.mac == b.mac && DeviceSelectionDialog::deviceNameText(a) == DeviceSelectionDialog::deviceNameText(b);
}

// The program's name drawn as the dialog's logo.
QPixmap logoPixmap(qreal ratio)
{
    QPixmap pixmap(QSize(int(kLogoWidth * ratio), int(kLogoHeight * ratio)));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(int(kLogoHeight * ratio * 0.75));
    painter.setFont(font);
    painter.setPen(QColor(0x2D, 0x2D, 0x41));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Kestrin"));
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

DeviceSelectionDialog::DeviceSelectionDialog(Engine *engine, QWidget *parent)
    : QDialog(parent), m_facade(engine ? engine->getDeviceDelegat() : nullptr)
{
    buildForm();

    const QList<QScreen *> screens = QGuiApplication::screens();
    m_dpi = screens.isEmpty() ? kReferenceDpi : screens.first()->physicalDotsPerInch();
    m_scale = std::max(1.0, m_dpi / kReferenceDpi);
    resize(int(std::lround(width() * m_scale)), int(std::lround(height() * m_scale)));

    auto *shadow = new QGraphicsDropShadowEffect(m_lbLogo);
    shadow->setBlurRadius(25);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setOffset(3, 3);
    shadow->setEnabled(true);
    m_lbLogo->setGraphicsEffect(shadow);
    QPixmap logo(QStringLiteral("://hnLogo.png"));
    const qreal ratio = devicePixelRatioF();
    if (logo.isNull()) {
        logo = logoPixmap(ratio);
    } else {
        logo.setDevicePixelRatio(ratio);
        logo = logo.scaled(int(kLogoWidth * ratio), int(kLogoHeight * ratio), Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    }
    m_lbLogo->setPixmap(logo);

    m_deviceList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_deviceList, &QTableWidget::itemDoubleClicked, this, &DeviceSelectionDialog::listItemDoubleClick);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &DeviceSelectionDialog::okButtonClick);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &DeviceSelectionDialog::cancelButtonClick);
    connect(m_deviceList, &QTableWidget::itemSelectionChanged, this, &DeviceSelectionDialog::itemSelectionChanged);
    connect(m_deviceList, &QTableWidget::customContextMenuRequested, this,
            &DeviceSelectionDialog::devListCtxMenuRequest_SLOT);
    connect(m_btnCopyDevData, &QPushButton::clicked, this, &DeviceSelectionDialog::btnCopyDevDataClicked_SLOT);
    connect(&m_timer, &QTimer::timeout, this, &DeviceSelectionDialog::discoverTimer_SLOT);
    if (engine) {
        connect(this, &DeviceSelectionDialog::openCurrentScreen_SIG, engine, &Engine::openCurrentScreen_SLOT);
        connect(this, &DeviceSelectionDialog::connectToDevice_SIG, engine, &Engine::connectToDevice_SLOT);
    }
    if (m_facade) {
        connect(this, &DeviceSelectionDialog::startDeviceDiscover_SIG, m_facade, &DeviceDelegat::discoverDevices_SIG);
        connect(m_facade, &DeviceDelegat::discoverFinished_SIG, this,
                &DeviceSelectionDialog::deviceDiscoveryFinished_SLOT);
        DeviceDelegat *facade = m_facade;
        connect(m_facade, &DeviceDelegat::connectionFinished_SIG, this, [this, facade](ConnectionResult result) {
            // The controller of a successful connect attempt is the one connected.
            if (result == crOk)
                m_lastConnected = facade->getTargetDeviceDescriptor().address;
        });
    }
    okButton()->setEnabled(false);
    itemSelectionChanged();
}

DeviceSelectionDialog::~DeviceSelectionDialog() = default;

void DeviceSelectionDialog::buildForm()
{
    setObjectName(QStringLiteral("DeviceSelectionDialog"));
    setWindowTitle(tr("Motion Controller Selection"));
    resize(kDesignedWidth, kDesignedHeight);
    setSizeGripEnabled(false);
    setModal(true);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_lbLogo = new QLabel(this);
    m_lbLogo->setObjectName(QStringLiteral("lbLogo"));
    m_lbLogo->setAlignment(Qt::AlignCenter);
    m_lbLogo->setScaledContents(false);
    m_lbDevSelect = new QLabel(tr("Select device you want connect with"), this);
    m_lbDevSelect->setObjectName(QStringLiteral("lbDevSelect"));
    horizontalLayout->addWidget(m_lbLogo);
    horizontalLayout->addWidget(m_lbDevSelect);
    verticalLayout->addLayout(horizontalLayout);

    m_deviceList = new QTableWidget(0, ColumnCount, this);
    m_deviceList->setObjectName(QStringLiteral("deviceList"));
    m_deviceList->setHorizontalHeaderLabels({tr("Device"), tr("Serial Nr"), tr("IP"), tr("MAC"), tr("Firmware")});
    m_deviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_deviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_deviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_deviceList->horizontalHeader()->setDefaultSectionSize(120);
    m_deviceList->horizontalHeader()->setSortIndicatorShown(true);
    m_deviceList->horizontalHeader()->setStretchLastSection(true);
    m_deviceList->verticalHeader()->setVisible(false);
    m_deviceList->setSortingEnabled(false);
    verticalLayout->addWidget(m_deviceList);

    m_busyIndicator = new QProgressBar(this);
    m_busyIndicator->setObjectName(QStringLiteral("pbBusyIndicator"));
    m_busyIndicator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_busyIndicator->setMinimumHeight(5);
    m_busyIndicator->setMaximumHeight(10);
    m_busyIndicator->setTextVisible(false);
    m_busyIndicator->setRange(0, 10);
    m_busyIndicator->setValue(0);
    m_busyIndicator->setEnabled(false);
    verticalLayout->addWidget(m_busyIndicator);

    auto *horizontalLayout2 = new QHBoxLayout();
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_cbSetDefaultDevice = new QCheckBox(tr("Set Default Device"), this);
    m_cbSetDefaultDevice->setObjectName(QStringLiteral("cbSetDefaultDevice"));
    m_btnCopyDevData = new QPushButton(tr("Copy Device SN and MAC to Clipboard"), this);
    m_btnCopyDevData->setObjectName(QStringLiteral("btnCopyDevData"));
    horizontalLayout2->addWidget(m_cbSetDefaultDevice, 1);
    horizontalLayout2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout2->setStretch(1, 1);
    horizontalLayout2->addWidget(m_btnCopyDevData, 1);
    verticalLayout->addLayout(horizontalLayout2);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setCenterButtons(false);
    verticalLayout->addWidget(m_buttonBox);
}

void DeviceSelectionDialog::retranslate()
{
    setWindowTitle(tr("Motion Controller Selection"));
    m_lbDevSelect->setText(tr("Select device you want connect with"));
    m_deviceList->setHorizontalHeaderLabels({tr("Device"), tr("Serial Nr"), tr("IP"), tr("MAC"), tr("Firmware")});
    m_cbSetDefaultDevice->setText(tr("Set Default Device"));
    m_btnCopyDevData->setText(tr("Copy Device SN and MAC to Clipboard"));
}

void DeviceSelectionDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

QPushButton *DeviceSelectionDialog::okButton() const
{
    return m_buttonBox->button(QDialogButtonBox::Ok);
}

void DeviceSelectionDialog::setDefaultDeviceBlocked(bool blocked)
{
    m_blocked = blocked;
    if (blocked)
        m_cbSetDefaultDevice->setChecked(false);
    m_cbSetDefaultDevice->setEnabled(!blocked);
}

void DeviceSelectionDialog::clearDevices()
{
    m_devices.clear();
}

// ---------------------------------------------------------------- column texts

QString DeviceSelectionDialog::deviceNameText(const ZerbinDescriptor &d)
{
    const char *model = d._details.model;
    const size_t length = strnlen(model, sizeof(d._details.model));
    return QString::fromUtf8(model, int(length));
}

QString DeviceSelectionDialog::serialText(const ZerbinDescriptor &d)
{
    // The number discovery reported, in decimal as it is: the list compares rows by their texts,
    // and the copy to the clipboard takes this text.
    return QStringLiteral("%1").arg(static_cast<qulonglong>(d.serialNumber));
}

QString DeviceSelectionDialog::ipText(const ZerbinDescriptor &d)
{
    const quint32 ip = d.address.toIPv4Address();
    return QStringLiteral("%1.%2.%3.%4")
            .arg((ip >> 24) & 0xFF)
            .arg((ip >> 16) & 0xFF)
            .arg((ip >> 8) & 0xFF)
            .arg(ip & 0xFF);
}

QString DeviceSelectionDialog::macText(const ZerbinDescriptor &d)
{
    return d.macText();
}

QString DeviceSelectionDialog::firmwareText(const ZerbinDescriptor &d)
{
    return UdpServerDescriptor::fmwVersionText(d.fmwVersion);
}

// ---------------------------------------------------------------- discovery cycle

void DeviceSelectionDialog::showEvent(QShowEvent *event)
{
    m_deviceList->clearContents();
    Q_EMIT requestDefaultDeviceMac_SIG();
    event->accept();
    QDialog::showEvent(event);
}

void DeviceSelectionDialog::setDefaultDeviceMac_SLOT(QString mac)
{
    qCDebug(lcDialogs) << "received default MAC:" << mac;
    m_defaultMac = mac;
    m_cbSetDefaultDevice->setChecked(mac.size() == 17 && !m_blocked);
    m_timer.start(DefaultMacDelayMs);
}

void DeviceSelectionDialog::discoverTimer_SLOT()
{
    qCDebug(lcDialogs) << "discover timer event";
    m_busyIndicator->setRange(0, 0);
    m_busyIndicator->setValue(0);
    m_busyIndicator->setEnabled(true);
    m_busyIndicator->setVisible(true);
    m_timer.stop();
    Q_EMIT startDeviceDiscover_SIG();
}

void DeviceSelectionDialog::deviceDiscoveryFinished_SLOT()
{
    m_busyIndicator->setRange(0, 10);
    m_busyIndicator->setValue(0);
    m_busyIndicator->setEnabled(false);
    if (!isVisible())
        return;
    m_timer.start(m_pause);
    updateDeviceList(m_facade ? m_facade->getDiscoveredDevList() : QList<ZerbinDescriptor>());
}

void DeviceSelectionDialog::mergeDiscoveredDevices(QList<ZerbinDescriptor> &stored,
                                                   const QList<ZerbinDescriptor> &discovered)
{
    for (const ZerbinDescriptor &found : discovered) {
        auto match = std::find_if(stored.begin(), stored.end(),
                                  [&](const ZerbinDescriptor &s) { return sameController(s, found); });
        if (match == stored.end()) {
            stored.append(found);
            continue;
        }
        const uint64_t serial = found._details.serialNumber();
        if (serial != 0 && serial != match->_details.serialNumber()) {
            match->_details.setSerialNumber(serial);
            match->serialNumber = serial;
        }
    }
    // A controller that did not answer this time loses its row. The entry itself goes: two
    // entries may share an address (a controller replaced at the same address, say).
    for (int i = stored.size() - 1; i >= 0; --i) {
        const ZerbinDescriptor &s = stored.at(i);
        const bool answered = std::any_of(discovered.begin(), discovered.end(),
                                          [&](const ZerbinDescriptor &found) { return sameController(s, found); });
        if (!answered)
            stored.removeAt(i);
    }
}

void DeviceSelectionDialog::updateDeviceList(const QList<ZerbinDescriptor> &discovered)
{
    mergeDiscoveredDevices(m_devices, discovered);

    QStringList remembered;
    int previousRow = -1;
    for (const QTableWidgetItem *item : m_deviceList->selectedItems()) {
        if (item->row() != previousRow || remembered.isEmpty())
            remembered.append(QString());
        remembered.last() += item->text();
        previousRow = item->row();
    }

    m_deviceList->setRowCount(0);
    m_deviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_deviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_deviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_deviceList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    // The default controller is chosen by itself only when it is unambiguous.
    bool autoChoice = !m_blocked && m_cbSetDefaultDevice->isChecked() && !m_defaultMac.isEmpty();
    if (autoChoice) {
        const int carriers = int(std::count_if(m_devices.begin(), m_devices.end(),
                                               [&](const ZerbinDescriptor &d) { return d.macText() == m_defaultMac; }));
        if (carriers > 1) {
            qCInfo(lcDialogs) << "default controller" << m_defaultMac << "listed" << carriers
                              << "times: not chosen by itself";
            autoChoice = false;
        }
    }

    bool selected = false;
    for (int i = 0; i < m_devices.size(); ++i) {
        const ZerbinDescriptor &d = m_devices.at(i);
        m_deviceList->insertRow(i);
        const bool update = needsFirmwareUpdate(d);
        const QString texts[ColumnCount] = {deviceNameText(d), serialText(d), ipText(d),
                                            update ? tr("update firmware first...") : macText(d), firmwareText(d)};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == ColMac && update)
                item->setForeground(QColor(160, 160, 160));
            m_deviceList->setItem(i, c, item);
        }
        const QString joined = texts[0] + texts[1] + texts[2] + texts[3] + texts[4];
        if (!selected && remembered.contains(joined)) {
            m_deviceList->selectRow(i);
            selected = true;
        }
        if (autoChoice && d.macText() == m_defaultMac) {
            if (!m_lastConnected.isNull() && d.address != m_lastConnected) {
                qCInfo(lcDialogs) << "default controller" << m_defaultMac << "now at" << d.address << "instead of"
                                  << m_lastConnected << ": not chosen by itself";
                continue;
            }
            m_timer.stop();
            m_deviceList->selectRow(i);
            selected = true;
            QTimer::singleShot(AutoConfirmDelayMs, this, &DeviceSelectionDialog::confirmDefaultDevice);
        }
    }
}

QList<int> DeviceSelectionDialog::rowsWithMac(const QString &mac) const
{
    QList<int> rows;
    for (int i = 0; i < m_devices.size() && i < m_deviceList->rowCount(); ++i) {
        if (m_devices.at(i).macText() == mac)
            rows.append(i);
    }
    return rows;
}

void DeviceSelectionDialog::confirmDefaultDevice()
{
    if (!isVisible())
        return;
    // The list may have been rebuilt meanwhile: the row is looked up again by its MAC.
    const QList<int> rows = rowsWithMac(m_defaultMac);
    if (rows.size() != 1 || !m_deviceList->item(rows.first(), ColDevice)) {
        qCInfo(lcDialogs) << "default controller" << m_defaultMac << "no longer listed once: discovery goes on";
        m_timer.start(m_pause);
        return;
    }
    listItemDoubleClick(m_deviceList->item(rows.first(), ColDevice));
}

// ---------------------------------------------------------------- choice

void DeviceSelectionDialog::listItemDoubleClick(QTableWidgetItem *item)
{
    if (!item)
        return;
    m_deviceList->setCurrentItem(item);
    item->setSelected(true);
    QString mac;
    if (m_cbSetDefaultDevice->isChecked()) {
        const QTableWidgetItem *macItem = m_deviceList->item(item->row(), ColMac);
        mac = macItem ? macItem->text() : QString();
    }
    m_defaultMac = mac;
    Q_EMIT setDefaultDeviceMac_SIG(mac);
    close();
}

void DeviceSelectionDialog::okButtonClick()
{
    const QList<QTableWidgetItem *> items = m_deviceList->selectedItems();
    if (!items.isEmpty())
        listItemDoubleClick(items.first());
}

void DeviceSelectionDialog::cancelButtonClick()
{
    close();
}

void DeviceSelectionDialog::hideEvent(QHideEvent *event)
{
    if (event->spontaneous()) {
        // Minimised by the window system: the dialog is still open.
        QDialog::hideEvent(event);
        return;
    }
    m_timer.stop();
    bool any = false;
    int previousRow = -1;
    for (const QTableWidgetItem *item : m_deviceList->selectedItems()) {
        const int row = item->row();
        if (row != previousRow && row >= 0 && row < m_devices.size()) {
            const ZerbinDescriptor &d = m_devices.at(row);
            Q_EMIT connectToDevice_SIG(d.address, deviceNameText(d));
        }
        previousRow = row;
        any = true;
    }
    if (!any)
        Q_EMIT openCurrentScreen_SIG();
    event->accept();
    QDialog::hideEvent(event);
}

void DeviceSelectionDialog::itemSelectionChanged()
{
    const bool any = !m_deviceList->selectedItems().isEmpty();
    okButton()->setEnabled(any);
    m_btnCopyDevData->setEnabled(any);
}

QString DeviceSelectionDialog::copyDeviceData()
{
    const QList<QTableWidgetItem *> items = m_deviceList->selectedItems();
    const auto textAt = [&](int i) {
        return i < items.size() ? items.at(i)->text() : QString();
    };
    const QString text = QStringLiteral("%1, SN: %2, MAC: %3").arg(textAt(0), textAt(1), textAt(3)) + QLatin1Char('\n');
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    return text;
}

void DeviceSelectionDialog::btnCopyDevDataClicked_SLOT()
{
    copyDeviceData();
}

void DeviceSelectionDialog::devListCtxMenuRequest_SLOT(QPoint position)
{
    if (m_deviceList->selectedItems().isEmpty())
        return;
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("Copy to clipboard"));
    if (menu.exec(m_deviceList->viewport()->mapToGlobal(position)) == copy)
        copyDeviceData();
}
