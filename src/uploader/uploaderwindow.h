#pragma once

#include "bootloader/bootloaderconnector.h"
#include "uploader/devicetable.h"

#include <QByteArray>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTranslator;

namespace uploader {

// The uploader's window: a start button that runs the whole road (choose a firmware file, check
// it, find the controllers, let the user tick those the file fits, upload to each in turn), three
// language buttons, the banner and the progress of a run. It owns the bootloader connector, which
// lives on the GUI thread with it, so every connection between them acts as a direct call.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum Language { Polish = 0, English = 1, German = 2 };

    // Chooses the firmware file: (parent, caption, start folder, filter) -> path, empty when
    // cancelled. The platform's open-file dialog by default.
    using FileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;

    // The settings reach the bootloader client (ports, waits, searched addresses); the defaults
    // are the controllers'.
    explicit MainWindow(QWidget *parent = nullptr, const BootloaderSettings &settings = BootloaderSettings());
    ~MainWindow() override;

    // Switches to the translation file of that name (without suffix) from the "locale" folder
    // beside the program. On failure the language in use stays.
    bool changeLanguage(const QString &fileName);
    int languageIndex() const { return m_languageIndex; }

    // The translation code of a locale name: the part before its last "_" ("de_DE" -> "de"), empty
    // for a name without "_".
    static QString languageCode(const QString &localeName);
    // The language index the start-up code selects ("pl" 0, "de" 2, anything else 1).
    static int languageIndexFor(const QString &code);
    // The folder holding the translation files: "locale" beside the program.
    static QString localeDir();
    // Where the file dialog starts: the "firmwares" folder in the program's folder when it exists,
    // otherwise the last chosen file ("fmwdir"), by default the documents folder.
    static QString startFolder(const QString &programDir);
    // The text of a failed upload's warning.
    static QString updateFailedText(uint ip, bool isNAck, NAckReason_t reason);

    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    QString firmwareFilePath() const { return m_firmwareFilePath; }
    const QByteArray &firmwareImage() const { return m_firmware; }
    TableModel &tableModel() { return m_tableModel; }
    ProxyModel &proxyModel() { return m_proxyModel; }
    DeviceListDialog &deviceListDialog() { return m_deviceListDialog; }
    BootloaderConnector *connector() const { return m_connector.get(); }

Q_SIGNALS:
    void uploadFirmware_SIG();
    void updateDeviceList_SIG();
    void cleanUp_SIG();
    void uploadDevices_SIG(DeviceVector devices);

public Q_SLOTS:
    void PbFileClicked_SLOT();
    void deviceListUpdated_SLOT();
    void firmwareUpdated_SLOT();
    void switchingToBootMode_SLOT();
    void firmwareUploading_SLOT();
    void progressUpdated_SLOT(float progress);
    void toBootFailed_SLOT(quint32 ip);
    void updateFailed_SLOT(uint ip, bool isNAck, NAckReason_t reason);
    void closeEvent(QCloseEvent *event) override;
    void cleanUp_SLOT();
    void PbPlClicked_SLOT();
    void PbEnClicked_SLOT();
    void PbDeClicked_SLOT();

private:
    void buildForm();
    void retranslateUi();
    void startFadeIn();
    void addShadows();
    // Steps up to the device kind of the chosen file; throws the failure's text.
    void checkFirmwareFile();
    void warn(const QString &title, const QString &text);

    int m_languageIndex = English;
    QWidget *m_central = nullptr;
    QLabel *m_logo = nullptr;
    QPushButton *m_pbEn = nullptr;
    QPushButton *m_pbDe = nullptr;
    QPushButton *m_pbPl = nullptr;
    QPushButton *m_pbFile = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QString m_firmwareFilePath;
    TableModel m_tableModel;
    ProxyModel m_proxyModel;
    std::unique_ptr<BootloaderConnector> m_connector;
    QByteArray m_firmware;
    DeviceListDialog m_deviceListDialog;
    std::unique_ptr<QTranslator> m_translator;
    FileChooser m_fileChooser;
    QStringList m_failedAddresses; // of the current run, dotted IPv4
};

} // namespace uploader
