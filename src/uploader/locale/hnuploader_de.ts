<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainWindow</name>
    <message>
        <source>Zerbin Firmware Uploader v5</source>
        <translation>Zerbin Firmware-Uploader v5</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Choose Firmware File</source>
        <translation>Firmware-Datei wählen</translation>
    </message>
    <message>
        <source>Choose a proper firmware file</source>
        <translation>Bitte eine gültige Firmware-Datei wählen</translation>
    </message>
    <message>
        <source>Could not open the file</source>
        <translation>Die Datei konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <source>It is not a regular file (a folder, a device or a pipe)</source>
        <translation>Sie ist keine reguläre Datei (ein Ordner, ein Gerät oder eine Pipe)</translation>
    </message>
    <message>
        <source>It is larger than the limit of %1 MB</source>
        <translation>Sie ist größer als die Grenze von %1 MB</translation>
    </message>
    <message>
        <source>Could not read the file</source>
        <translation>Die Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Firmware file is corrupted</source>
        <translation>Die Firmware-Datei ist beschädigt</translation>
    </message>
    <message>
        <source>File content has not been recognised</source>
        <translation>Der Dateiinhalt wurde nicht erkannt</translation>
    </message>
    <message>
        <source>Could not process the firmware file</source>
        <translation>Die Firmware-Datei konnte nicht verarbeitet werden</translation>
    </message>
    <message>
        <source>Switching to Bootloader Mode</source>
        <translation>Umschalten in den Bootloader-Modus</translation>
    </message>
    <message>
        <source>Uploading Firmware</source>
        <translation>Firmware wird übertragen</translation>
    </message>
    <message>
        <source>Firmware Updated</source>
        <translation>Firmware aktualisiert</translation>
    </message>
    <message>
        <source>Firmware not updated on: %1</source>
        <translation>Firmware nicht aktualisiert auf: %1</translation>
    </message>
    <message>
        <source>Switching to bootloader mode failed</source>
        <translation>Umschalten in den Bootloader-Modus fehlgeschlagen</translation>
    </message>
    <message>
        <source>Device of IP: %1 failed to switch to bootloader mode. Its firmware will not be updated.</source>
        <translation>Das Gerät mit der IP %1 konnte nicht in den Bootloader-Modus wechseln. Seine Firmware wird nicht aktualisiert.</translation>
    </message>
    <message>
        <source>Firmware upload failed</source>
        <translation>Übertragung der Firmware fehlgeschlagen</translation>
    </message>
    <message>
        <source>Device of IP: %1 failed to upload the firmware.</source>
        <translation>Das Gerät mit der IP %1 konnte die Firmware nicht übernehmen.</translation>
    </message>
    <message>
        <source>This device doesn't support selected firmware version</source>
        <translation>Dieses Gerät unterstützt die gewählte Firmware-Version nicht</translation>
    </message>
    <message>
        <source>Firmware file and device hardware name doesn't match</source>
        <translation>Firmware-Datei und Hardwarename des Geräts stimmen nicht überein</translation>
    </message>
</context>
<context>
    <name>TableModel</name>
    <message>
        <source>Device Type</source>
        <translation>Gerätetyp</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>leer</translation>
    </message>
</context>
<context>
    <name>DeviceListDialog</name>
    <message>
        <source>Device List</source>
        <translation>Geräteliste</translation>
    </message>
    <message>
        <source>Select Devices:</source>
        <translation>Geräte wählen:</translation>
    </message>
</context>
<context>
    <name>UdpBootloaderConnector</name>
    <message>
        <source>firmware too old</source>
        <translation>Firmware zu alt</translation>
    </message>
</context>
</TS>
