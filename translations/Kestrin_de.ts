<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainWindow</name>
    <message><source>File</source><translation>Datei</translation></message>
    <message><source>Configuration</source><translation>Konfiguration</translation></message>
    <message><source>Macro</source><translation>Makro</translation></message>
    <message><source>Diagnostic</source><translation>Diagnose</translation></message>
    <message><source>Language</source><translation>Sprache</translation></message>
    <message><source>Help</source><translation>Hilfe</translation></message>
    <message><source>Open</source><translation>Öffnen</translation></message>
    <message><source>Edit</source><translation>Bearbeiten</translation></message>
    <message><source>Close G-code</source><translation>G-Code schließen</translation></message>
    <message><source>Recent Files</source><translation>Zuletzt geöffnet</translation></message>
    <message><source>Quit</source><translation>Beenden</translation></message>
    <message><source>Settings</source><translation>Einstellungen</translation></message>
    <message><source>Change Profile</source><translation>Profil wechseln</translation></message>
    <message><source>Backup</source><translation>Sicherung</translation></message>
    <message><source>About</source><translation>Über</translation></message>
    <message><source>Homing</source><translation>Referenzfahrt</translation></message>
    <message><source>Execute homing on all axes?</source><translation>Referenzfahrt aller Achsen ausführen?</translation></message>
</context>
<context>
    <name>DebugConsoleWindow</name>
    <message><source>Debug Console</source><translation>Debug-Konsole</translation></message>
    <message><source>clear</source><translation>leeren</translation></message>
</context>
</TS>
