<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>MainWindow</name>
    <message>
        <source>Zerbin Firmware Uploader v5</source>
        <translation>Zerbin Firmware Uploader v5</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Choose Firmware File</source>
        <translation>Wybierz plik firmware</translation>
    </message>
    <message>
        <source>Choose a proper firmware file</source>
        <translation>Wybierz właściwy plik firmware</translation>
    </message>
    <message>
        <source>Could not open the file</source>
        <translation>Nie można otworzyć pliku</translation>
    </message>
    <message>
        <source>It is not a regular file (a folder, a device or a pipe)</source>
        <translation>To nie jest zwykły plik (folder, urządzenie lub potok)</translation>
    </message>
    <message>
        <source>It is larger than the limit of %1 MB</source>
        <translation>Plik jest większy niż limit %1 MB</translation>
    </message>
    <message>
        <source>Could not read the file</source>
        <translation>Nie można odczytać pliku</translation>
    </message>
    <message>
        <source>Firmware file is corrupted</source>
        <translation>Plik firmware jest uszkodzony</translation>
    </message>
    <message>
        <source>File content has not been recognised</source>
        <translation>Nie rozpoznano zawartości pliku</translation>
    </message>
    <message>
        <source>Could not process the firmware file</source>
        <translation>Nie można przetworzyć pliku firmware</translation>
    </message>
    <message>
        <source>Switching to Bootloader Mode</source>
        <translation>Przełączanie w tryb bootloadera</translation>
    </message>
    <message>
        <source>Uploading Firmware</source>
        <translation>Wgrywanie firmware</translation>
    </message>
    <message>
        <source>Firmware Updated</source>
        <translation>Firmware zaktualizowane</translation>
    </message>
    <message>
        <source>Firmware not updated on: %1</source>
        <translation>Firmware nie zaktualizowane na: %1</translation>
    </message>
    <message>
        <source>Switching to bootloader mode failed</source>
        <translation>Przełączenie w tryb bootloadera nie powiodło się</translation>
    </message>
    <message>
        <source>Device of IP: %1 failed to switch to bootloader mode. Its firmware will not be updated.</source>
        <translation>Urządzenie o IP: %1 nie przełączyło się w tryb bootloadera. Jego firmware nie zostanie zaktualizowane.</translation>
    </message>
    <message>
        <source>Firmware upload failed</source>
        <translation>Wgrywanie firmware nie powiodło się</translation>
    </message>
    <message>
        <source>Device of IP: %1 failed to upload the firmware.</source>
        <translation>Urządzenie o IP: %1 nie przyjęło firmware.</translation>
    </message>
    <message>
        <source>This device doesn't support selected firmware version</source>
        <translation>To urządzenie nie obsługuje wybranej wersji firmware</translation>
    </message>
    <message>
        <source>Firmware file and device hardware name doesn't match</source>
        <translation>Plik firmware nie pasuje do nazwy sprzętu urządzenia</translation>
    </message>
</context>
<context>
    <name>TableModel</name>
    <message>
        <source>Device Type</source>
        <translation>Typ urządzenia</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>Adres IP</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Numer seryjny</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>brak</translation>
    </message>
</context>
<context>
    <name>DeviceListDialog</name>
    <message>
        <source>Device List</source>
        <translation>Lista urządzeń</translation>
    </message>
    <message>
        <source>Select Devices:</source>
        <translation>Wybierz urządzenia:</translation>
    </message>
</context>
<context>
    <name>UdpBootloaderConnector</name>
    <message>
        <source>firmware too old</source>
        <translation>za stare firmware</translation>
    </message>
</context>
</TS>
