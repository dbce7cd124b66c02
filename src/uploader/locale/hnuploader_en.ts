<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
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
        <translation>Choose Firmware File</translation>
    </message>
    <message>
        <source>Choose a proper firmware file</source>
        <translation>Choose a proper firmware file</translation>
    </message>
    <message>
        <source>Could not open the file</source>
        <translation>Could not open the file</translation>
    </message>
    <message>
        <source>It is not a regular file (a folder, a device or a pipe)</source>
        <translation>It is not a regular file (a folder, a device or a pipe)</translation>
    </message>
    <message>
        <source>It is larger than the limit of %1 MB</source>
        <translation>It is larger than the limit of %1 MB</translation>
    </message>
    <message>
        <source>Could not read the file</source>
        <translation>Could not read the file</translation>
    </message>
    <message>
        <source>Firmware file is corrupted</source>
        <translation>Firmware file is corrupted</translation>
    </message>
    <message>
        <source>File content has not been recognised</source>
        <translation>File content has not been recognised</translation>
    </message>
    <message>
        <source>Could not process the firmware file</source>
        <translation>Could not process the firmware file</translation>
    </message>
    <message>
        <source>Switching to Bootloader Mode</source>
        <translation>Switching to Bootloader Mode</translation>
    </message>
    <message>
        <source>Uploading Firmware</source>
        <translation>Uploading Firmware</translation>
    </message>
    <message>
        <source>Firmware Updated</source>
        <translation>Firmware Updated</translation>
    </message>
    <message>
        <source>Firmware not updated on: %1</source>
        <translation>Firmware not updated on: %1</translation>
    </message>
    <message>
        <source>Switching to bootloader mode failed</source>
        <translation>Switching to bootloader mode failed</translation>
    </message>
    <message>
        <source>Device of IP: %1 failed to switch to bootloader mode. Its firmware will not be updated.</source>
        <translation>Device of IP: %1 failed to switch to bootloader mode. Its firmware will not be updated.</translation>
    </message>
    <message>
        <source>Firmware upload failed</source>
        <translation>Firmware upload failed</translation>
    </message>
    <message>
        <source>Device of IP: %1 failed to upload the firmware.</source>
        <translation>Device of IP: %1 failed to upload the firmware.</translation>
    </message>
    <message>
        <source>This device doesn't support selected firmware version</source>
        <translation>This device doesn't support selected firmware version</translation>
    </message>
    <message>
        <source>Firmware file and device hardware name doesn't match</source>
        <translation>Firmware file and device hardware name doesn't match</translation>
    </message>
</context>
<context>
    <name>TableModel</name>
    <message>
        <source>Device Type</source>
        <translation>Device Type</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP Address</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>empty</source>
        <translation>empty</translation>
    </message>
</context>
<context>
    <name>DeviceListDialog</name>
    <message>
        <source>Device List</source>
        <translation>Device List</translation>
    </message>
    <message>
        <source>Select Devices:</source>
        <translation>Select Devices:</translation>
    </message>
</context>
<context>
    <name>UdpBootloaderConnector</name>
    <message>
        <source>firmware too old</source>
        <translation>firmware too old</translation>
    </message>
</context>
</TS>
