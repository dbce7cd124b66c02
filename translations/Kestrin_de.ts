<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutWindow</name>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-size:18pt;&quot;&gt;Kestrin™&lt;/span&gt;&lt;br/&gt;Kestrin developers&lt;br/&gt;CNC Machine Control Software&lt;br/&gt;Dedicated solution for Zerbin/IP devices family&lt;/p&gt;</source>
        <translation>&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-size:18pt;&quot;&gt;Kestrin™&lt;/span&gt;&lt;br/&gt;Kestrin-Entwickler&lt;br/&gt;CNC-Maschinensteuerungssoftware&lt;br/&gt;Speziell für die Zerbin/IP-Gerätefamilie&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Thanks to:</source>
        <translation>Dank an:</translation>
    </message>
    <message>
        <source>The screen set contributors</source>
        <translation>Die Mitwirkenden an den Bildschirmen</translation>
    </message>
    <message>
        <source>for the operator screen sets</source>
        <translation>für die Bedienbildschirme</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Build Date:</source>
        <translation>Erstellt am:</translation>
    </message>
</context>
<context>
    <name>ActDialog</name>
    <message>
        <source>Active Python Actions</source>
        <translation>Aktive Python-Aktionen</translation>
    </message>
    <message>
        <source>Command executor instances:</source>
        <translation>Befehlsausführer-Instanzen:</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Act id</source>
        <translation>Aktions-ID</translation>
    </message>
    <message>
        <source>Start source</source>
        <translation>Startquelle</translation>
    </message>
    <message>
        <source>Script name</source>
        <translation>Skriptname</translation>
    </message>
    <message>
        <source>Exec cnt</source>
        <translation>Ausf.-Zähler</translation>
    </message>
</context>
<context>
    <name>AnalogIOWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Output: </source>
        <translation>Ausgang: </translation>
    </message>
    <message>
        <source>Input: </source>
        <translation>Eingang: </translation>
    </message>
</context>
<context>
    <name>AnalogIOWidgetClickable</name>
    <message>
        <source>Set to %1 V</source>
        <translation>Auf %1 V setzen</translation>
    </message>
</context>
<context>
    <name>AngleIOPortWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Angle Channel:</source>
        <translation>Winkelkanal:</translation>
    </message>
    <message>
        <source>Angle Channel: </source>
        <translation>Winkelkanal: </translation>
    </message>
</context>
<context>
    <name>Archiver</name>
    <message>
        <source>The file is no profile archive, or it is damaged.</source>
        <translation>Die Datei ist kein Profilarchiv oder ist beschädigt.</translation>
    </message>
    <message>
        <source>The files of %1 add up to more than %2 MB, more than an archive holds.</source>
        <translation>Die Dateien von %1 ergeben zusammen mehr als %2 MB, mehr als ein Archiv fasst.</translation>
    </message>
    <message>
        <source>The file %1 could not be read. %2</source>
        <translation>Die Datei %1 konnte nicht gelesen werden. %2</translation>
    </message>
    <message>
        <source>The folder holds more entries than an archive holds.</source>
        <translation>Der Ordner enthält mehr Einträge, als ein Archiv fasst.</translation>
    </message>
    <message>
        <source>The archive %1 does not exist.</source>
        <translation>Das Archiv %1 existiert nicht.</translation>
    </message>
    <message>
        <source>%1 is a folder, not an archive.</source>
        <translation>%1 ist ein Ordner, kein Archiv.</translation>
    </message>
    <message>
        <source>The archive is damaged: its contents do not match its check sum.</source>
        <translation>Das Archiv ist beschädigt: sein Inhalt passt nicht zu seiner Prüfsumme.</translation>
    </message>
    <message>
        <source>The archive names an entry &quot;%1&quot; that is no plain name: nothing is written outside the folder it is unpacked into.</source>
        <translation>Das Archiv nennt einen Eintrag „%1“, der kein einfacher Name ist: außerhalb des Ordners, in den es entpackt wird, wird nichts geschrieben.</translation>
    </message>
</context>
<context>
    <name>AskPasswordDialog</name>
    <message>
        <source>Configuration Password</source>
        <translation>Konfigurationspasswort</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Invalid password.</source>
        <translation>Ungültiges Passwort.</translation>
    </message>
</context>
<context>
    <name>AskPasswordDialogManager</name>
    <message>
        <source>Enter configuration password:</source>
        <translation>Konfigurationspasswort eingeben:</translation>
    </message>
    <message>
        <source>Enter gui editor password:</source>
        <translation>GUI-Editor-Passwort eingeben:</translation>
    </message>
</context>
<context>
    <name>AutoTuningVisualizationWindow</name>
    <message>
        <source>Scope Info</source>
        <translation>Oszilloskop-Info</translation>
    </message>
    <message>
        <source>Scope</source>
        <translation>Oszilloskop</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Axis %1 PID Autotuning</source>
        <translation>Achse %1 PID-Autotuning</translation>
    </message>
    <message>
        <source>Axis %1 Master MotionKit</source>
        <translation>Achse %1 Master-MotionKit</translation>
    </message>
    <message>
        <source>Axis %1 Slave %2 MotionKit</source>
        <translation>Achse %1 Slave-%2-MotionKit</translation>
    </message>
    <message>
        <source>Autotuning</source>
        <translation>Autotuning</translation>
    </message>
    <message>
        <source>Autotuning finished successfully.</source>
        <translation>Autotuning erfolgreich abgeschlossen.</translation>
    </message>
    <message>
        <source>Autotuning failed!</source>
        <translation>Autotuning fehlgeschlagen!</translation>
    </message>
</context>
<context>
    <name>AxesConfWidget</name>
    <message>
        <source>General configuration</source>
        <translation>Allgemeine Konfiguration</translation>
    </message>
</context>
<context>
    <name>AxisConfigWidget</name>
    <message>
        <source>Disable Tangential axis first (Settings -&gt; MotionPlanner -&gt; Tangential Axis Enable).</source>
        <translation>Zuerst die Tangentialachse abschalten (Einstellungen -&gt; Bahnplaner -&gt; Tangentialachse aktiv).</translation>
    </message>
    <message>
        <source>Can&apos;t enable axis with no motionKits assigned...</source>
        <translation>Achse ohne zugeordnete MotionKits kann nicht freigegeben werden...</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Use external points</source>
        <translation>Externe Punkte verwenden</translation>
    </message>
    <message>
        <source>Enable soft limits</source>
        <translation>Software-Endlagen aktiv</translation>
    </message>
    <message>
        <source>Home to index</source>
        <translation>Referenz auf Nullimpuls</translation>
    </message>
    <message>
        <source>Disable Limits while Homing</source>
        <translation>Endschalter bei Referenzfahrt sperren</translation>
    </message>
    <message>
        <source>Smart limits</source>
        <translation>Smart-Endlagen</translation>
    </message>
    <message>
        <source>Soft limit plus</source>
        <translation>Software-Endlage plus</translation>
    </message>
    <message>
        <source>Soft limit minus</source>
        <translation>Software-Endlage minus</translation>
    </message>
    <message>
        <source>Home offset</source>
        <translation>Referenzversatz</translation>
    </message>
    <message>
        <source>Homing speed</source>
        <translation>Geschw. Referenzfahrt</translation>
    </message>
    <message>
        <source>After homing position</source>
        <translation>Position nach Referenzfahrt</translation>
    </message>
    <message>
        <source>NEGATIVE</source>
        <translation>NEGATIV</translation>
    </message>
    <message>
        <source>POSITIVE</source>
        <translation>POSITIV</translation>
    </message>
    <message>
        <source>Homing direction</source>
        <translation>Richtung Referenzfahrt</translation>
    </message>
    <message>
        <source>LINEAR</source>
        <translation>LINEAR</translation>
    </message>
    <message>
        <source>ROTARY</source>
        <translation>RUND</translation>
    </message>
    <message>
        <source>Axis type</source>
        <translation>Achstyp</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>0 -&gt; 360</source>
        <translation>0 -&gt; 360</translation>
    </message>
    <message>
        <source>-180 -&gt; 180</source>
        <translation>-180 -&gt; 180</translation>
    </message>
    <message>
        <source>Rotary range</source>
        <translation>Bereich Rundachse</translation>
    </message>
    <message>
        <source>Rotary G0 shortcut</source>
        <translation>Rundachse G0 kürzester Weg</translation>
    </message>
    <message>
        <source>Autotuning</source>
        <translation>Autotuning</translation>
    </message>
    <message>
        <source>Map motion kit</source>
        <translation>MotionKit zuordnen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>inch</source>
        <translation>Zoll</translation>
    </message>
    <message>
        <source>mm/s</source>
        <translation>mm/s</translation>
    </message>
    <message>
        <source>inch/s</source>
        <translation>Zoll/s</translation>
    </message>
    <message>
        <source>MKit nr</source>
        <translation>MKit-Nr.</translation>
    </message>
    <message>
        <source>Master/Slave</source>
        <translation>Master/Slave</translation>
    </message>
    <message>
        <source>Set as Master</source>
        <translation>Als Master setzen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>Slave</source>
        <translation>Slave</translation>
    </message>
</context>
<context>
    <name>AxisPidConfigWindow</name>
    <message>
        <source>&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-size:10pt; font-weight:600; color:#aa0000;&quot;&gt;Warning!&lt;/span&gt;&lt;/p&gt;&lt;p align=&quot;center&quot;&gt;Axis will be moving!&lt;br/&gt;Make sure there is enough space and no collision will occur!&lt;/p&gt;</source>
        <translation>&lt;p align=&quot;center&quot;&gt;&lt;span style=&quot; font-size:10pt; font-weight:600; color:#aa0000;&quot;&gt;Warnung!&lt;/span&gt;&lt;/p&gt;&lt;p align=&quot;center&quot;&gt;Die Achse wird verfahren!&lt;br/&gt;Stellen Sie sicher, dass genug Platz ist und keine Kollision auftreten kann!&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Stiffness</source>
        <translation>Steifigkeit</translation>
    </message>
    <message>
        <source>Soft</source>
        <translation>Weich</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Hard</source>
        <translation>Hart</translation>
    </message>
    <message>
        <source>Motion Distance</source>
        <translation>Verfahrweg</translation>
    </message>
    <message>
        <source>units</source>
        <translation>Einheiten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Start Autotuning</source>
        <translation>Autotuning starten</translation>
    </message>
    <message>
        <source>Axis %1 PID Autotuning</source>
        <translation>Achse %1 PID-Autotuning</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>Error (Autotuning)</source>
        <translation>Fehler (Autotuning)</translation>
    </message>
    <message>
        <source>Axis %1 Autotuning error</source>
        <translation>Autotuning-Fehler Achse %1</translation>
    </message>
    <message>
        <source>Axis %1 has no MotionKit assigned!</source>
        <translation>Achse %1 ist kein MotionKit zugeordnet!</translation>
    </message>
    <message>
        <source>Please Close All Scope Windows
Before Starting Autotuning.</source>
        <translation>Bitte schließen Sie alle Oszilloskopfenster,
bevor Sie das Autotuning starten.</translation>
    </message>
    <message>
        <source>Motion distance must be &gt;= 0.1 and &lt;= 100.0!</source>
        <translation>Der Verfahrweg muss &gt;= 0.1 und &lt;= 100.0 sein!</translation>
    </message>
</context>
<context>
    <name>BackupDialog</name>
    <message>
        <source>Backup manager</source>
        <translation>Sicherungsverwaltung</translation>
    </message>
    <message>
        <source>Make backup</source>
        <translation>Sicherung erstellen</translation>
    </message>
    <message>
        <source>Date: ...</source>
        <translation>Datum: ...</translation>
    </message>
    <message>
        <source>Load backup</source>
        <translation>Sicherung laden</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Date: </source>
        <translation>Datum: </translation>
    </message>
    <message>
        <source>Backup Manager</source>
        <translation>Sicherungsverwaltung</translation>
    </message>
    <message>
        <source>Make backup?</source>
        <translation>Sicherung erstellen?</translation>
    </message>
    <message>
        <source>Backup ready</source>
        <translation>Sicherung erstellt</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Device not in estop or idle state.</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand.</translation>
    </message>
    <message>
        <source>Replace the current profile with a backup from: </source>
        <translation>Das aktuelle Profil durch eine Sicherung ersetzen vom: </translation>
    </message>
    <message>
        <source>Backup loaded. Previous profile saved in backups. Choose profile one more time.</source>
        <translation>Sicherung geladen. Das bisherige Profil wurde in den Sicherungen abgelegt. Wählen Sie das Profil erneut.</translation>
    </message>
</context>
<context>
    <name>BackupManager</name>
    <message>
        <source>No profile is chosen.</source>
        <translation>Kein Profil ist gewählt.</translation>
    </message>
    <message>
        <source>The backup was not made. %1</source>
        <translation>Die Sicherung wurde nicht erstellt. %1</translation>
    </message>
    <message>
        <source>The profiles folder %1 cannot be written.</source>
        <translation>In den Profilordner %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The backup %1 is damaged or no profile archive.</source>
        <translation>Die Sicherung %1 ist beschädigt oder kein Profilarchiv.</translation>
    </message>
    <message>
        <source>The profile&apos;s folder could not get its name back and is kept as %1.</source>
        <translation>Der Ordner des Profils konnte seinen Namen nicht zurückerhalten und bleibt als %1 erhalten.</translation>
    </message>
    <message>
        <source>The backup was not restored. %1</source>
        <translation>Die Sicherung wurde nicht wiederhergestellt. %1</translation>
    </message>
</context>
<context>
    <name>BoundedFile</name>
    <message>
        <source>The file does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <source>It is not a regular file (a folder, a device or a pipe).</source>
        <translation>Sie ist keine reguläre Datei (ein Ordner, ein Gerät oder eine Pipe).</translation>
    </message>
    <message>
        <source>It is larger than the limit of %1 MB.</source>
        <translation>Sie ist größer als die Grenze von %1 MB.</translation>
    </message>
    <message>
        <source>It could not be opened: %1</source>
        <translation>Sie konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>It could not be read: %1</source>
        <translation>Sie konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>It is a picture of %1 x %2 pixels, more than the limit of %3 million pixels.</source>
        <translation>Sie ist ein Bild von %1 x %2 Pixeln, mehr als die Grenze von %3 Millionen Pixeln.</translation>
    </message>
    <message>
        <source>It is no picture that can be read.</source>
        <translation>Sie ist kein Bild, das gelesen werden kann.</translation>
    </message>
    <message>
        <source>It is no picture that can be read: %1</source>
        <translation>Sie ist kein Bild, das gelesen werden kann: %1</translation>
    </message>
    <message>
        <source>Its size cannot be read before it is decoded.</source>
        <translation>Ihre Größe kann nicht gelesen werden, bevor sie dekodiert ist.</translation>
    </message>
    <message>
        <source>It is a picture of more pixels than the limit.</source>
        <translation>Sie ist ein Bild mit mehr Pixeln als die Grenze.</translation>
    </message>
</context>
<context>
    <name>CVAngleVisualisationWidget</name>
    <message>
        <source>Exact Stop + tangential Z lift</source>
        <translation>Genauhalt + tangentiales Z-Abheben</translation>
    </message>
    <message>
        <source>Exact Stop</source>
        <translation>Genauhalt</translation>
    </message>
    <message>
        <source>Constant Velocity</source>
        <translation>Konstante Geschwindigkeit</translation>
    </message>
    <message>
        <source>%1° between segments</source>
        <translation>%1° zwischen Segmenten</translation>
    </message>
    <message>
        <source>Tangential Axis &apos;Z&apos; position</source>
        <translation>Tangentialachse Z-Position</translation>
    </message>
</context>
<context>
    <name>CamInterpreter</name>
    <message>
        <source>The cam file %1 holds no cam profile: more than 3 points are needed, it gives %2.</source>
        <translation>Die Nockendatei %1 enthält kein Nockenprofil: mehr als 3 Punkte werden benötigt, sie enthält %2.</translation>
    </message>
    <message>
        <source>The cam file %1 was not read. %2</source>
        <translation>Die Nockendatei %1 wurde nicht gelesen. %2</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Configuration Password</source>
        <translation>Konfigurationspasswort</translation>
    </message>
    <message>
        <source>Old password</source>
        <translation>Altes Passwort</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Neues Passwort</translation>
    </message>
    <message>
        <source>Retype New Password</source>
        <translation>Neues Passwort wiederholen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Set new configuration password:</source>
        <translation>Neues Konfigurationspasswort setzen:</translation>
    </message>
    <message>
        <source>Set new gui editor password:</source>
        <translation>Neues GUI-Editor-Passwort setzen:</translation>
    </message>
    <message>
        <source>Invalid old password.</source>
        <translation>Altes Passwort ungültig.</translation>
    </message>
    <message>
        <source>New password doesn&apos;t match. Please retype it corectly.</source>
        <translation>Das neue Passwort stimmt nicht überein. Bitte korrekt wiederholen.</translation>
    </message>
    <message>
        <source>Password changed.</source>
        <translation>Passwort geändert.</translation>
    </message>
</context>
<context>
    <name>ChartControlFrame</name>
    <message>
        <source>Scale:</source>
        <translation>Skala:</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Velocity</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>Acceleration</source>
        <translation>Beschleunigung</translation>
    </message>
    <message>
        <source>Jerk</source>
        <translation>Ruck</translation>
    </message>
    <message>
        <source>Graphs groups:</source>
        <translation>Diagrammgruppen:</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Graphs:</source>
        <translation>Diagramme:</translation>
    </message>
</context>
<context>
    <name>ChartScopeWidget</name>
    <message>
        <source>Halvern&apos;s Digital Scope</source>
        <translation>Halvern Digital-Oszilloskop</translation>
    </message>
</context>
<context>
    <name>ConfigCamInterpDialog</name>
    <message>
        <source>Safe dist</source>
        <translation>Sicherheitsabstand</translation>
    </message>
    <message>
        <source>Start allow</source>
        <translation>Anfangsaufmaß</translation>
    </message>
    <message>
        <source>Allow decr per round</source>
        <translation>Aufmaßabnahme pro Umlauf</translation>
    </message>
    <message>
        <source>Almost finish cycles</source>
        <translation>Zyklen vor Abschluss</translation>
    </message>
    <message>
        <source>Almost finish Velocity</source>
        <translation>Geschwindigkeit vor Abschluss</translation>
    </message>
    <message>
        <source>Finish cycles</source>
        <translation>Schlichtzyklen</translation>
    </message>
    <message>
        <source>Finish cycles velocity</source>
        <translation>Geschwindigkeit Schlichtzyklen</translation>
    </message>
    <message>
        <source>After finish cycles</source>
        <translation>Zyklen nach Abschluss</translation>
    </message>
    <message>
        <source>After finish Velocity</source>
        <translation>Geschwindigkeit nach Abschluss</translation>
    </message>
    <message>
        <source>After finish Allow</source>
        <translation>Aufmaß nach Abschluss</translation>
    </message>
    <message>
        <source>Grinding velocity</source>
        <translation>Schleifgeschwindigkeit</translation>
    </message>
    <message>
        <source>Go to start pos velocity</source>
        <translation>Geschwindigkeit Anfahrt Startpos.</translation>
    </message>
    <message>
        <source>Go to start pos arc velocity</source>
        <translation>Kreisgeschw. Anfahrt Startpos.</translation>
    </message>
    <message>
        <source>Precision</source>
        <translation>Genauigkeit</translation>
    </message>
    <message>
        <source>Cam grinding</source>
        <translation>Nockenschleifen</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Umgekehrt</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
</context>
<context>
    <name>ConfigHomeOrderWidget</name>
    <message>
        <source>Drag and Drop Axes to set homing order:</source>
        <translation>Achsen ziehen, um die Reihenfolge der Referenzfahrt festzulegen:</translation>
    </message>
    <message>
        <source>Order</source>
        <translation>Reihenfolge</translation>
    </message>
</context>
<context>
    <name>ConfigWindow</name>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>PyActions</source>
        <translation>Python-Aktionen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>MotionPlanner</source>
        <translation>Bahnplaner</translation>
    </message>
    <message>
        <source>Special IO</source>
        <translation>Spezial-IO</translation>
    </message>
    <message>
        <source>FRO/SRO</source>
        <translation>FRO/SRO</translation>
    </message>
    <message>
        <source>Homing order</source>
        <translation>Referenzfolge</translation>
    </message>
    <message>
        <source>Axes</source>
        <translation>Achsen</translation>
    </message>
    <message>
        <source>Modules</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>Spindle</source>
        <translation>Spindel</translation>
    </message>
    <message>
        <source>MPG</source>
        <translation>Handrad</translation>
    </message>
    <message>
        <source>THC</source>
        <translation>THC</translation>
    </message>
    <message>
        <source>Key control</source>
        <translation>Tastensteuerung</translation>
    </message>
    <message>
        <source>Simulator</source>
        <translation>Simulator</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>These settings come from the controller: they are shown, and can be changed, once a controller is connected (Configuration &gt; Device Selection). Until then the profile keeps its own values.</source>
        <translation>Diese Einstellungen kommen von der Steuerung: Sie werden angezeigt und können geändert werden, sobald eine Steuerung verbunden ist (Konfiguration &gt; Geräteauswahl). Bis dahin behält das Profil seine eigenen Werte.</translation>
    </message>
    <message>
        <source>Typed but not yet confirmed when the controller was disconnected, and not taken: %1</source>
        <translation>Eingegeben, aber beim Trennen der Steuerung noch nicht bestätigt und daher nicht übernommen: %1</translation>
    </message>
    <message>
        <source>Typed but not yet confirmed when the controller was disconnected, and not sent: %1. Each comes back into its field when a controller is connected again, if the field shows the value it was typed over.</source>
        <translation>Eingegeben, aber beim Trennen der Steuerung noch nicht bestätigt und nicht gesendet: %1. Jeder Wert kommt in sein Feld zurück, wenn wieder eine Steuerung verbunden ist und das Feld den Wert zeigt, über den er eingegeben wurde.</translation>
    </message>
    <message>
        <source>The pins of this page&apos;s signals come from the controller: they are shown, and can be chosen, once a controller is connected (Configuration &gt; Device Selection). Until then the profile keeps its own.</source>
        <translation>Die Pins der Signale dieser Seite kommen von der Steuerung: Sie werden angezeigt und können gewählt werden, sobald eine Steuerung verbunden ist (Konfiguration &gt; Geräteauswahl). Bis dahin behält das Profil seine eigenen.</translation>
    </message>
    <message>
        <source>Typed but not yet confirmed when the language was changed, and not taken: %1</source>
        <translation>Eingegeben, aber beim Wechsel der Sprache noch nicht bestätigt und daher nicht übernommen: %1</translation>
    </message>
</context>
<context>
    <name>CurveDialog</name>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Laser power curve configuration</source>
        <translation>Laserleistungskurve</translation>
    </message>
</context>
<context>
    <name>DataPaths</name>
    <message>
        <source>&quot;%1&quot; is no plain folder or file name.</source>
        <translation>„%1“ ist kein einfacher Ordner- oder Dateiname.</translation>
    </message>
</context>
<context>
    <name>DebugConsoleWindow</name>
    <message>
        <source>Debug Console</source>
        <translation>Debug-Konsole</translation>
    </message>
    <message>
        <source>clear</source>
        <translation>leeren</translation>
    </message>
</context>
<context>
    <name>DevCpuUsageWidget</name>
    <message>
        <source>Dev CPU Usage</source>
        <translation>CPU-Last Gerät</translation>
    </message>
</context>
<context>
    <name>DevInfoWidget</name>
    <message>
        <source>Device Info</source>
        <translation>Geräteinfo</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Serial Nr</source>
        <translation>Seriennr.</translation>
    </message>
    <message>
        <source>MotionKits Count</source>
        <translation>Anzahl MotionKits</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Supply Voltage</source>
        <translation>Versorgungsspannung</translation>
    </message>
    <message>
        <source>Internal Vcc</source>
        <translation>Interne Vcc</translation>
    </message>
    <message>
        <source>CPU Temp.</source>
        <translation>CPU-Temp.</translation>
    </message>
    <message>
        <source>no data</source>
        <translation>keine Daten</translation>
    </message>
    <message>
        <source>No Device Connected</source>
        <translation>Kein Gerät verbunden</translation>
    </message>
</context>
<context>
    <name>DeviceSelectionDialog</name>
    <message>
        <source>Motion Controller Selection</source>
        <translation>Auswahl der Bewegungssteuerung</translation>
    </message>
    <message>
        <source>Select device you want connect with</source>
        <translation>Wählen Sie das Gerät, mit dem verbunden werden soll</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Serial Nr</source>
        <translation>Seriennr.</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Set Default Device</source>
        <translation>Als Standardgerät setzen</translation>
    </message>
    <message>
        <source>Copy Device SN and MAC to Clipboard</source>
        <translation>SN und MAC des Geräts kopieren</translation>
    </message>
    <message>
        <source>update firmware first...</source>
        <translation>zuerst Firmware aktualisieren...</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>In die Zwischenablage kopieren</translation>
    </message>
</context>
<context>
    <name>DiagGraph</name>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Update time</source>
        <translation>Aktualisierungszeit</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>Timers and counters</source>
        <translation>Timer und Zähler</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Xml (*.xml);;All (*.*)</source>
        <translation>Xml (*.xml);;Alle (*.*)</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOPP</translation>
    </message>
</context>
<context>
    <name>DiagnosticWindow</name>
    <message>
        <source>Zerbin/IP Software v</source>
        <translation>Zerbin/IP-Software v</translation>
    </message>
    <message>
        <source>Zerbin/IP Position Registers</source>
        <translation>Zerbin/IP-Positionsregister</translation>
    </message>
    <message>
        <source>Connected Zerbin/IP Info</source>
        <translation>Verbundene Zerbin/IP</translation>
    </message>
    <message>
        <source>Device CPU Usage (OS)</source>
        <translation>CPU-Last Gerät (BS)</translation>
    </message>
    <message>
        <source>Trajectory Buffer Fill Level</source>
        <translation>Füllstand Bahnpuffer</translation>
    </message>
    <message>
        <source>Warning! Zerbin/IP Trajectory Buffer Underrun!</source>
        <translation>Warnung! Unterlauf des Zerbin/IP-Bahnpuffers!</translation>
    </message>
    <message>
        <source>General Info</source>
        <translation>Allgemeine Info</translation>
    </message>
    <message>
        <source>IO Ports Monitor</source>
        <translation>IO-Port-Monitor</translation>
    </message>
    <message>
        <source>IO Ports</source>
        <translation>IO-Ports</translation>
    </message>
    <message>
        <source>Zerbin System Modules</source>
        <translation>Zerbin-Systemmodule</translation>
    </message>
    <message>
        <source>Modules</source>
        <translation>Module</translation>
    </message>
    <message>
        <source>Homing switch point vs encoder index.  Helper visualisation for index homing and home switches adjusting. 
Move homing switch position slightly,  if arrow is on yellow or red area.
If you don&apos;t use index homing,  you can ignore these indicators.
(Remember to run the Homing first, to update the data)</source>
        <translation>Schaltpunkt des Referenzschalters gegenüber dem Nullimpuls des Gebers. Hilfsdarstellung für die Referenzfahrt auf Nullimpuls und das Justieren der Referenzschalter.
Verschieben Sie den Referenzschalter etwas, wenn der Pfeil im gelben oder roten Bereich steht.
Ohne Referenzfahrt auf Nullimpuls können Sie diese Anzeigen ignorieren.
(Führen Sie zuerst eine Referenzfahrt aus, um die Daten zu aktualisieren)</translation>
    </message>
    <message>
        <source>Index Homing Diagnostics</source>
        <translation>Diagnose Referenzfahrt auf Nullimpuls</translation>
    </message>
    <message>
        <source>Connection Diag</source>
        <translation>Verbindungsdiagnose</translation>
    </message>
    <message>
        <source>Zerbin/IP System Diagnostics</source>
        <translation>Zerbin/IP-Systemdiagnose</translation>
    </message>
</context>
<context>
    <name>DialogKeyControlConfigWidget</name>
    <message>
        <source>Key sequence occupied</source>
        <translation>Tastenkombination belegt</translation>
    </message>
</context>
<context>
    <name>DigitalIOLedWidget</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
</context>
<context>
    <name>DigitalIOWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>IO0</source>
        <translation>IO0</translation>
    </message>
</context>
<context>
    <name>EditGuiDialog</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>Kestrin™ GUI Editor</source>
        <translation>Kestrin™ GUI-Editor</translation>
    </message>
    <message>
        <source>Window always on top</source>
        <translation>Fenster immer im Vordergrund</translation>
    </message>
    <message>
        <source>Set editor password</source>
        <translation>Editor-Passwort setzen</translation>
    </message>
    <message>
        <source>Main Window Layout:</source>
        <translation>Layout des Hauptfensters:</translation>
    </message>
    <message>
        <source>Free Layout</source>
        <translation>Freies Layout</translation>
    </message>
    <message>
        <source>Horizontal Layout</source>
        <translation>Horizontales Layout</translation>
    </message>
    <message>
        <source>Vertical Layout</source>
        <translation>Vertikales Layout</translation>
    </message>
    <message>
        <source>Grid Layout</source>
        <translation>Raster-Layout</translation>
    </message>
    <message>
        <source>Form Layout</source>
        <translation>Formular-Layout</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Screen is not saved. Save it now?</source>
        <translation>Der Bildschirm ist nicht gespeichert. Jetzt speichern?</translation>
    </message>
</context>
<context>
    <name>EditableLineGraphWidget</name>
    <message>
        <source>Editable Line Graph</source>
        <translation>Bearbeitbare Kennlinie</translation>
    </message>
    <message>
        <source>%1 V</source>
        <translation>%1 V</translation>
    </message>
    <message>
        <source>10 V</source>
        <translation>10 V</translation>
    </message>
    <message>
        <source>0 V</source>
        <translation>0 V</translation>
    </message>
</context>
<context>
    <name>EditorText</name>
    <message>
        <source>It holds a NUL byte (line %1): it is no text file.</source>
        <translation>Sie enthält ein NUL-Byte (Zeile %1): Sie ist keine Textdatei.</translation>
    </message>
    <message>
        <source>It is not UTF-8 text: line %1 holds bytes that are no UTF-8 characters.</source>
        <translation>Sie ist kein UTF-8-Text: Zeile %1 enthält Bytes, die keine UTF-8-Zeichen sind.</translation>
    </message>
    <message>
        <source>line ends CR LF or CR are written as LF</source>
        <translation>Zeilenenden CR LF oder CR werden als LF geschrieben</translation>
    </message>
    <message>
        <source>the byte order mark at the start is left out</source>
        <translation>die Byte-Reihenfolge-Markierung am Anfang entfällt</translation>
    </message>
    <message>
        <source>Unicode line and paragraph separators are written as LF</source>
        <translation>Unicode-Zeilen- und -Absatztrenner werden als LF geschrieben</translation>
    </message>
    <message>
        <source>some characters are written differently</source>
        <translation>einige Zeichen werden anders geschrieben</translation>
    </message>
</context>
<context>
    <name>EnableWhenEstopWidget</name>
    <message>
        <source>Device is not in estop state.</source>
        <translation>Gerät ist nicht im Not-Halt.</translation>
    </message>
</context>
<context>
    <name>Engine</name>
    <message>
        <source>Can&apos;t rewind when device is in trajectory state.</source>
        <translation>Zurückspulen nicht möglich, solange das Gerät eine Bahn fährt.</translation>
    </message>
    <message>
        <source>The diameter of the tool in the spindle is not a number; the cam settings were not applied.</source>
        <translation>Der Durchmesser des Werkzeugs in der Spindel ist keine Zahl; die Nockeneinstellungen wurden nicht übernommen.</translation>
    </message>
    <message>
        <source>Read configuration error. Use backup to restore configuration (Configuration -&gt; Backup -&gt; LoadBackup).</source>
        <translation>Fehler beim Lesen der Konfiguration. Stellen Sie die Konfiguration aus einer Sicherung wieder her (Konfiguration -&gt; Sicherung -&gt; Sicherung laden).</translation>
    </message>
    <message>
        <source>Device is not in estop state.</source>
        <translation>Gerät ist nicht im Not-Halt.</translation>
    </message>
    <message>
        <source>Application can&apos;t change minimum processor state to 100%. It is recommended to do it manually.</source>
        <translation>Das Programm kann den minimalen Prozessorzustand nicht auf 100% setzen. Es wird empfohlen, dies manuell zu tun.</translation>
    </message>
    <message>
        <source> Power and sleep settings -&gt; change plan settings -&gt; change advanced power settings -&gt; set Minimum processor state to 100%</source>
        <translation> Energie- und Standbyeinstellungen -&gt; Energiesparplaneinstellungen ändern -&gt; Erweiterte Energieeinstellungen ändern -&gt; Minimaler Leistungszustand des Prozessors auf 100% setzen</translation>
    </message>
    <message>
        <source>Connection lost: </source>
        <translation>Verbindung verloren: </translation>
    </message>
    <message>
        <source>Laser trajectory preparation error</source>
        <translation>Fehler bei der Vorbereitung der Laserbahn</translation>
    </message>
    <message>
        <source>Can&apos;t jog when THC is on</source>
        <translation>Kein Tippbetrieb bei aktiver THC</translation>
    </message>
    <message>
        <source>Can&apos;t mpg when THC is on</source>
        <translation>Kein Handradbetrieb bei aktiver THC</translation>
    </message>
    <message>
        <source>Can&apos;t homing when THC is on</source>
        <translation>Keine Referenzfahrt bei aktiver THC</translation>
    </message>
    <message>
        <source>Grinding wheel in safe area. Axis X position has to be over: </source>
        <translation>Schleifscheibe im Sicherheitsbereich. Die X-Position muss größer sein als: </translation>
    </message>
    <message>
        <source>Mdi depth limit</source>
        <translation>MDI-Verschachtelungsgrenze erreicht</translation>
    </message>
    <message>
        <source>The program could not be loaded</source>
        <translation>Das Programm konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>Script refused (only scripts of the profile or of the program may run): </source>
        <translation>Skript abgelehnt (nur Skripte des Profils oder des Programms dürfen laufen): </translation>
    </message>
    <message>
        <source>Script location invalid.</source>
        <translation>Skriptort ungültig.</translation>
    </message>
    <message>
        <source>Device disconnected.</source>
        <translation>Gerät getrennt.</translation>
    </message>
    <message>
        <source>Can&apos;t enable. Check configuration.</source>
        <translation>Freigabe nicht möglich. Konfiguration prüfen.</translation>
    </message>
    <message>
        <source>EMG: power supply fault</source>
        <translation>NOT: Netzteilfehler</translation>
    </message>
    <message>
        <source>EMG: driver fault</source>
        <translation>NOT: Treiberfehler</translation>
    </message>
    <message>
        <source>EMG: feedback fault</source>
        <translation>NOT: Rückführungsfehler</translation>
    </message>
    <message>
        <source>EMG: output fault</source>
        <translation>NOT: Ausgangsfehler</translation>
    </message>
    <message>
        <source>EMG: mkit velocity error</source>
        <translation>NOT: MotionKit-Geschwindigkeitsfehler</translation>
    </message>
    <message>
        <source>EMG: pid fault</source>
        <translation>NOT: PID-Fehler</translation>
    </message>
    <message>
        <source>EMG: hw limit</source>
        <translation>NOT: Hardware-Endschalter</translation>
    </message>
    <message>
        <source>EMG: port not operational</source>
        <translation>NOT: Port nicht betriebsbereit</translation>
    </message>
    <message>
        <source>EMG: probing error</source>
        <translation>NOT: Antastfehler</translation>
    </message>
    <message>
        <source>Gcode file is not loaded</source>
        <translation>Keine G-Code-Datei geladen</translation>
    </message>
    <message>
        <source>Tester is busy</source>
        <translation>Tester ist beschäftigt</translation>
    </message>
    <message>
        <source>Device not in estop or idle state</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand</translation>
    </message>
    <message numerus="yes">
        <source>%1 (%n settings)</source>
        <translation>
            <numerusform>%1 (%n Einstellung)</numerusform>
            <numerusform>%1 (%n Einstellungen)</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2, not used</source>
        <translation>%1: %2, nicht verwendet</translation>
    </message>
    <message>
        <source>%1: %2, in use: %3</source>
        <translation>%1: %2, verwendet: %3</translation>
    </message>
    <message numerus="yes">
        <source>... and %n more (the log lists every setting).</source>
        <translation>
            <numerusform>... und %n weitere (das Protokoll nennt jede Einstellung).</numerusform>
            <numerusform>... und %n weitere (das Protokoll nennt jede Einstellung).</numerusform>
        </translation>
    </message>
    <message>
        <source>The configuration file %1 holds settings that cannot be used as written.</source>
        <translation>Die Konfigurationsdatei %1 enthält Einstellungen, die so nicht verwendet werden können.</translation>
    </message>
    <message>
        <source>The machine uses the value given after each instead:</source>
        <translation>Die Maschine verwendet stattdessen den jeweils angegebenen Wert:</translation>
    </message>
    <message>
        <source>Homing not started: the device did not take the home requests</source>
        <translation>Referenzfahrt nicht gestartet: das Gerät hat die Referenzanforderungen nicht übernommen</translation>
    </message>
    <message>
        <source>the program-time calculation</source>
        <translation>die Berechnung der Programmzeit</translation>
    </message>
    <message>
        <source>the program&apos;s load</source>
        <translation>das Laden des Programms</translation>
    </message>
    <message>
        <source>the program&apos;s close</source>
        <translation>das Schließen des Programms</translation>
    </message>
    <message>
        <source>the program&apos;s rebuild</source>
        <translation>der Neuaufbau des Programms</translation>
    </message>
    <message>
        <source>Settings changed while no controller was connected are not saved: a profile&apos;s settings are saved only with a controller connected.</source>
        <translation>Einstellungen, die ohne verbundene Steuerung geändert wurden, werden nicht gespeichert: Die Einstellungen eines Profils werden nur bei verbundener Steuerung gespeichert.</translation>
    </message>
</context>
<context>
    <name>FilesManager</name>
    <message>
        <source>%1 could not be removed.</source>
        <translation>%1 konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 ist kein Ordner.</translation>
    </message>
    <message>
        <source>The file %1 could not be copied (a file of its name in the way, no permission, or the disk full).</source>
        <translation>Die Datei %1 konnte nicht kopiert werden (eine Datei gleichen Namens im Weg, keine Berechtigung oder der Datenträger voll).</translation>
    </message>
    <message>
        <source>The folder %1 could not be made.</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The file %1 could not be written (no permission, or the disk is full).</source>
        <translation>Die Datei %1 konnte nicht geschrieben werden (keine Berechtigung oder der Datenträger ist voll).</translation>
    </message>
    <message>
        <source>The file %1 could not be read.</source>
        <translation>Die Datei %1 konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%1 does not exist.</source>
        <translation>%1 existiert nicht.</translation>
    </message>
    <message>
        <source>%1 exists already.</source>
        <translation>%1 existiert bereits.</translation>
    </message>
    <message>
        <source>%1 could not be renamed to %2.</source>
        <translation>%1 konnte nicht in %2 umbenannt werden.</translation>
    </message>
</context>
<context>
    <name>FirmwareUploadDialog</name>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware-Update</translation>
    </message>
    <message>
        <source>Device (IP: %1.%2.%3.%4) firmware update failed</source>
        <translation>Firmware-Update des Geräts (IP: %1.%2.%3.%4) fehlgeschlagen</translation>
    </message>
    <message>
        <source>Error code: %1</source>
        <translation>Fehlercode: %1</translation>
    </message>
    <message>
        <source>Switching device to bootloader mode</source>
        <translation>Gerät wird in den Bootloader-Modus geschaltet</translation>
    </message>
    <message>
        <source>Uploading firmware</source>
        <translation>Firmware wird aufgespielt</translation>
    </message>
    <message>
        <source>Reseting device, waiting for connection</source>
        <translation>Gerät wird zurückgesetzt, warte auf Verbindung</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>FolderTree</name>
    <message>
        <source>%1 holds folders nested more than %2 levels deep (counting the folders its links lead to).</source>
        <translation>%1 enthält Ordner, die mehr als %2 Ebenen tief verschachtelt sind (die Ordner mitgezählt, zu denen seine Verknüpfungen führen).</translation>
    </message>
    <message>
        <source>%1 holds more than %2 files and folders (counting what its links lead to).</source>
        <translation>%1 enthält mehr als %2 Dateien und Ordner (mitgezählt, wozu seine Verknüpfungen führen).</translation>
    </message>
    <message>
        <source>%1 is neither a folder nor a regular file (a device or a pipe).</source>
        <translation>%1 ist weder ein Ordner noch eine gewöhnliche Datei (ein Gerät oder eine Pipe).</translation>
    </message>
</context>
<context>
    <name>FroSroCfgWidget</name>
    <message>
        <source>FRO IO Config</source>
        <translation>FRO-IO-Konfiguration</translation>
    </message>
    <message>
        <source>SRO IO Config</source>
        <translation>SRO-IO-Konfiguration</translation>
    </message>
</context>
<context>
    <name>GCodeEditWindow</name>
    <message>
        <source>GCode Editor</source>
        <translation>G-Code-Editor</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Line numbers</source>
        <translation>Zeilennummern</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Save G-Code</source>
        <translation>G-Code speichern</translation>
    </message>
    <message>
        <source>G-Code (*.nc *.ngc *.tap)</source>
        <translation>G-Code (*.nc *.ngc *.tap)</translation>
    </message>
    <message>
        <source>The document has been modified.</source>
        <translation>Das Dokument wurde geändert.</translation>
    </message>
    <message>
        <source>Do you want to save your changes?</source>
        <translation>Möchten Sie die Änderungen speichern?</translation>
    </message>
    <message>
        <source>Loading GCode File</source>
        <translation>G-Code-Datei wird geladen</translation>
    </message>
    <message>
        <source>Loading GCode File. Please wait.</source>
        <translation>G-Code-Datei wird geladen. Bitte warten.</translation>
    </message>
    <message>
        <source>Can&apos;t open file: &apos;%1&apos;</source>
        <translation>Datei kann nicht geöffnet werden: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was read with characters that a save writes differently: %2.</source>
        <translation>&apos;%1&apos; wurde mit Zeichen gelesen, die das Speichern anders schreibt: %2.</translation>
    </message>
    <message>
        <source>Save it anyway?</source>
        <translation>Trotzdem speichern?</translation>
    </message>
    <message>
        <source>Can&apos;t save file: &apos;%1&apos;</source>
        <translation>Datei kann nicht gespeichert werden: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Line %1 holds %2 characters; the editor takes lines of at most %3.</source>
        <translation>Zeile %1 enthält %2 Zeichen; der Editor nimmt Zeilen mit höchstens %3 Zeichen.</translation>
    </message>
</context>
<context>
    <name>GLChart</name>
    <message>
        <source>Tester</source>
        <translation>Tester</translation>
    </message>
</context>
<context>
    <name>GeneralConfigWidget</name>
    <message>
        <source>Configuration password</source>
        <translation>Konfigurationspasswort</translation>
    </message>
    <message>
        <source>Set configuration password</source>
        <translation>Konfigurationspasswort setzen</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Default device MAC address</source>
        <translation>MAC-Adresse des Standardgeräts</translation>
    </message>
    <message>
        <source>Default FRO</source>
        <translation>Standard-FRO</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>FRO affects G0</source>
        <translation>FRO wirkt auf G0</translation>
    </message>
    <message>
        <source>Default SRO</source>
        <translation>Standard-SRO</translation>
    </message>
    <message>
        <source>Default JOG Speed</source>
        <translation>Standard-JOG-Geschwindigkeit</translation>
    </message>
    <message>
        <source>Continuous</source>
        <translation>Kontinuierlich</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Schritt</translation>
    </message>
    <message>
        <source>Default JOG Mode</source>
        <translation>Standard-JOG-Modus</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Einheiten</translation>
    </message>
    <message>
        <source>Default JOG Step</source>
        <translation>Standard-JOG-Schritt</translation>
    </message>
    <message>
        <source>Dereference Axes When Disabled or E-STOP</source>
        <translation>Referenz bei Sperre oder Not-Halt aufheben</translation>
    </message>
    <message>
        <source>Probe Protection Enable</source>
        <translation>Tasterschutz aktiv</translation>
    </message>
    <message>
        <source>Causes E-Stop if not in probing state, velocity&gt;0, and any probe input changing to active state.</source>
        <translation>Löst Not-Halt aus, wenn außerhalb des Antastens bei Geschwindigkeit &gt; 0 ein Tastereingang aktiv wird.</translation>
    </message>
    <message>
        <source>Metric ( mm )</source>
        <translation>Metrisch (mm)</translation>
    </message>
    <message>
        <source>Imperial ( inches )</source>
        <translation>Zoll</translation>
    </message>
    <message>
        <source>Native Units</source>
        <translation>Maßeinheit</translation>
    </message>
    <message>
        <source>Relative</source>
        <translation>Relativ</translation>
    </message>
    <message>
        <source>Absolute</source>
        <translation>Absolut</translation>
    </message>
    <message>
        <source>IJK Mode</source>
        <translation>IJK-Modus</translation>
    </message>
    <message>
        <source>Show start trajectory configuration window</source>
        <translation>Fenster für den Bahnstart anzeigen</translation>
    </message>
    <message>
        <source>Turn off all outputs in Estop state</source>
        <translation>Alle Ausgänge im Not-Halt abschalten</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>G83 peck tolerance</source>
        <translation>G83-Zustelltoleranz</translation>
    </message>
    <message>
        <source>Enable external connections</source>
        <translation>Externe Verbindungen erlauben</translation>
    </message>
    <message>
        <source>External connections password</source>
        <translation>Passwort für externe Verbindungen</translation>
    </message>
    <message>
        <source>Diameter mode on X Axis</source>
        <translation>Durchmesserprogrammierung X-Achse</translation>
    </message>
    <message>
        <source>Debug to Console</source>
        <translation>Debug in Konsole</translation>
    </message>
    <message>
        <source>Debug to File</source>
        <translation>Debug in Datei</translation>
    </message>
    <message>
        <source>Debug by TCP</source>
        <translation>Debug über TCP</translation>
    </message>
    <message>
        <source>Debug Objects</source>
        <translation>Objekte debuggen</translation>
    </message>
    <message>
        <source>Debug Scripts (Enabling this option causes making multiple debug files)</source>
        <translation>Skripte debuggen (erzeugt mehrere Debug-Dateien)</translation>
    </message>
    <message>
        <source>External connections need a password: switch them off first.</source>
        <translation>Externe Verbindungen benötigen ein Passwort: schalten Sie sie zuerst ab.</translation>
    </message>
    <message>
        <source>Set the external connections password first.</source>
        <translation>Setzen Sie zuerst das Passwort für externe Verbindungen.</translation>
    </message>
    <message>
        <source>(password set; type to replace it)</source>
        <translation>(Passwort gesetzt; zum Ersetzen eingeben)</translation>
    </message>
    <message>
        <source>(no password)</source>
        <translation>(kein Passwort)</translation>
    </message>
</context>
<context>
    <name>GraphData</name>
    <message>
        <source>Position Axis </source>
        <translation>Position Achse </translation>
    </message>
    <message>
        <source>Velocity Axis </source>
        <translation>Geschwindigkeit Achse </translation>
    </message>
    <message>
        <source>Acceleration Axis </source>
        <translation>Beschleunigung Achse </translation>
    </message>
    <message>
        <source>Jerk Axis </source>
        <translation>Ruck Achse </translation>
    </message>
    <message>
        <source>Resultant velocity</source>
        <translation>Bahngeschwindigkeit</translation>
    </message>
    <message>
        <source>Velocity limit</source>
        <translation>Geschwindigkeitsgrenze</translation>
    </message>
    <message>
        <source>G-code line</source>
        <translation>G-Code-Zeile</translation>
    </message>
    <message>
        <source>Max deviation</source>
        <translation>Max. Abweichung</translation>
    </message>
</context>
<context>
    <name>HNLogReceiver</name>
    <message>
        <source>GroupBox</source>
        <translation>GroupBox</translation>
    </message>
    <message>
        <source>Halvern Device Log Receiver</source>
        <translation>Halvern Geräteprotokoll-Empfänger</translation>
    </message>
    <message>
        <source>Discover</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Message Types:</source>
        <translation>Meldungstypen:</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>Funktion</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Clear Log</source>
        <translation>Protokoll leeren</translation>
    </message>
</context>
<context>
    <name>HomingOrderModel</name>
    <message>
        <source>Auto-Homing</source>
        <translation>Auto-Referenzfahrt</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>Axis</source>
        <translation>Achse</translation>
    </message>
</context>
<context>
    <name>IOFunctionIdString</name>
    <message>
        <source>THC Torch On Digital</source>
        <translation>THC Brenner ein digital</translation>
    </message>
    <message>
        <source>THC Torch On Analog</source>
        <translation>THC Brenner ein analog</translation>
    </message>
    <message>
        <source>THC Torch Voltage</source>
        <translation>THC Brennerspannung</translation>
    </message>
    <message>
        <source>Potentiometer enable</source>
        <translation>Potentiometer aktiv</translation>
    </message>
    <message>
        <source>Potentiometer</source>
        <translation>Potentiometer</translation>
    </message>
    <message>
        <source>MPG Inhibit</source>
        <translation>Handrad sperren</translation>
    </message>
    <message>
        <source>E-Stop</source>
        <translation>Not-Halt</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Referenzschalter</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Nullimpuls</translation>
    </message>
    <message>
        <source>Limit++</source>
        <translation>Endschalter++</translation>
    </message>
    <message>
        <source>Limit--</source>
        <translation>Endschalter--</translation>
    </message>
    <message>
        <source>Drive Fault</source>
        <translation>Antriebsfehler</translation>
    </message>
    <message>
        <source>Traj Trigger</source>
        <translation>Bahn-Trigger</translation>
    </message>
    <message>
        <source>Probe</source>
        <translation>Taster</translation>
    </message>
    <message>
        <source>THC Up</source>
        <translation>THC auf</translation>
    </message>
    <message>
        <source>THC Down</source>
        <translation>THC ab</translation>
    </message>
    <message>
        <source>Drive Enable</source>
        <translation>Antriebsfreigabe</translation>
    </message>
    <message>
        <source>Drive Reset</source>
        <translation>Antriebs-Reset</translation>
    </message>
    <message>
        <source>Traj Sync</source>
        <translation>Bahn-Sync</translation>
    </message>
    <message>
        <source>Spindle CW</source>
        <translation>Spindel Rechtslauf</translation>
    </message>
    <message>
        <source>Spindle CCW</source>
        <translation>Spindel Linkslauf</translation>
    </message>
    <message>
        <source>Spindle Analog</source>
        <translation>Spindel analog</translation>
    </message>
    <message>
        <source>Coolant Flood</source>
        <translation>Flutkühlung</translation>
    </message>
    <message>
        <source>Coolant Mist</source>
        <translation>Nebelkühlung</translation>
    </message>
    <message>
        <source>High Voltage Enable</source>
        <translation>Hochspannungsfreigabe</translation>
    </message>
    <message>
        <source>Python function</source>
        <translation>Python-Funktion</translation>
    </message>
    <message>
        <source>MPG encoder position</source>
        <translation>Handrad-Geber Position</translation>
    </message>
    <message>
        <source>MPG encoder speed</source>
        <translation>Handrad-Geber Geschwindigkeit</translation>
    </message>
    <message>
        <source>MPG status</source>
        <translation>Handrad-Status</translation>
    </message>
    <message>
        <source>Spindle Speed</source>
        <translation>Spindeldrehzahl</translation>
    </message>
    <message>
        <source>MPG Axis X sel</source>
        <translation>Handrad Achswahl X</translation>
    </message>
    <message>
        <source>MPG Axis Y sel</source>
        <translation>Handrad Achswahl Y</translation>
    </message>
    <message>
        <source>MPG Axis Z sel</source>
        <translation>Handrad Achswahl Z</translation>
    </message>
    <message>
        <source>MPG Axis A sel</source>
        <translation>Handrad Achswahl A</translation>
    </message>
    <message>
        <source>MPG Axis B sel</source>
        <translation>Handrad Achswahl B</translation>
    </message>
    <message>
        <source>MPG Axis C sel</source>
        <translation>Handrad Achswahl C</translation>
    </message>
    <message>
        <source>MPG &apos;x1&apos; sel</source>
        <translation>Handrad Schrittweite &apos;x1&apos;</translation>
    </message>
    <message>
        <source>MPG &apos;x10&apos; sel</source>
        <translation>Handrad Schrittweite &apos;x10&apos;</translation>
    </message>
    <message>
        <source>MPG &apos;x100&apos; sel</source>
        <translation>Handrad Schrittweite &apos;x100&apos;</translation>
    </message>
    <message>
        <source>Limits Override</source>
        <translation>Endschalter überbrücken</translation>
    </message>
    <message>
        <source>Spindle Drive Fault</source>
        <translation>Spindelantriebsfehler</translation>
    </message>
    <message>
        <source>PowerSupply Fault</source>
        <translation>Netzteilfehler</translation>
    </message>
    <message>
        <source>Laser Analog Out</source>
        <translation>Laser Analogausgang</translation>
    </message>
</context>
<context>
    <name>IOPinCfgWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
</context>
<context>
    <name>IOPinSelectionDialog</name>
    <message>
        <source>IO pin selection</source>
        <translation>IO-Pin-Auswahl</translation>
    </message>
</context>
<context>
    <name>IOPortsMonitorBaseWidget</name>
    <message>
        <source>Select Module:</source>
        <translation>Modul wählen:</translation>
    </message>
    <message>
        <source>Module IO Ports:</source>
        <translation>IO-Ports des Moduls:</translation>
    </message>
    <message>
        <source>No module selected</source>
        <translation>Kein Modul gewählt</translation>
    </message>
    <message>
        <source>Module %1 [index:%2] IO Ports</source>
        <translation>Modul %1 [Index:%2] IO-Ports</translation>
    </message>
</context>
<context>
    <name>IOPortsMonitorWidget</name>
    <message>
        <source>Digital Output Port</source>
        <translation>Digitaler Ausgangsport</translation>
    </message>
    <message>
        <source>Digital Input Port</source>
        <translation>Digitaler Eingangsport</translation>
    </message>
    <message>
        <source>Analog Output Port</source>
        <translation>Analoger Ausgangsport</translation>
    </message>
    <message>
        <source>Analog Input Port</source>
        <translation>Analoger Eingangsport</translation>
    </message>
    <message>
        <source>Position Port</source>
        <translation>Positionsport</translation>
    </message>
    <message>
        <source>Velocity Port</source>
        <translation>Geschwindigkeitsport</translation>
    </message>
    <message>
        <source>Angle Port</source>
        <translation>Winkelport</translation>
    </message>
</context>
<context>
    <name>IOSignalCfgWidget</name>
    <message>
        <source>Input %1</source>
        <translation>Eingang %1</translation>
    </message>
    <message>
        <source>Output %1</source>
        <translation>Ausgang %1</translation>
    </message>
    <message>
        <source>Analog</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>Inverted</source>
        <translation>Invertiert</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>IOSignalSelectionDialog</name>
    <message>
        <source>IO signal selection</source>
        <translation>IO-Signal-Auswahl</translation>
    </message>
</context>
<context>
    <name>IPythonAction</name>
    <message>
        <source>Change</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Steigend</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Fallend</translation>
    </message>
    <message>
        <source>Reach up</source>
        <translation>Überschreitung</translation>
    </message>
    <message>
        <source>Reach down</source>
        <translation>Unterschreitung</translation>
    </message>
    <message>
        <source>Timer
Timer time: </source>
        <translation>Timer
Timer-Zeit: </translation>
    </message>
    <message>
        <source>sec</source>
        <translation>s</translation>
    </message>
    <message>
        <source>IO Change
IO signal: </source>
        <translation>IO-Änderung
IO-Signal: </translation>
    </message>
    <message>
        <source>
Change type: </source>
        <translation>
Änderungsart: </translation>
    </message>
    <message>
        <source>
Value level: </source>
        <translation>
Schwellwert: </translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>rpm</source>
        <translation>U/min</translation>
    </message>
    <message>
        <source>deg</source>
        <translation>Grad</translation>
    </message>
    <message>
        <source>Param Change
Param number: </source>
        <translation>Parameteränderung
Parameternummer: </translation>
    </message>
    <message>
        <source>
Param level:</source>
        <translation>
Parameterwert:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Action name: </source>
        <translation>Aktionsname: </translation>
    </message>
    <message>
        <source>Action script: </source>
        <translation>Aktionsskript: </translation>
    </message>
    <message>
        <source>Action type: </source>
        <translation>Aktionstyp: </translation>
    </message>
</context>
<context>
    <name>InOutConfWidget</name>
    <message>
        <source>Show script editor</source>
        <translation>Skripteditor anzeigen</translation>
    </message>
    <message>
        <source>Stopped by &quot;stop button&quot;</source>
        <translation>Durch &quot;Stopp-Taste&quot; beendet</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keine)</translation>
    </message>
    <message>
        <source>Choose IO Pin</source>
        <translation>IO-Pin wählen</translation>
    </message>
    <message>
        <source>Choose signal</source>
        <translation>Signal wählen</translation>
    </message>
    <message>
        <source>Choose script</source>
        <translation>Skript wählen</translation>
    </message>
    <message>
        <source>Choose machine param</source>
        <translation>Maschinenparameter wählen</translation>
    </message>
    <message>
        <source>Param number: </source>
        <translation>Parameternummer: </translation>
    </message>
</context>
<context>
    <name>InOutSelectionDialog</name>
    <message>
        <source>Selection dialog</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
</context>
<context>
    <name>KeyControlConfigWidget</name>
    <message>
        <source>Main window</source>
        <translation>Hauptfenster</translation>
    </message>
    <message>
        <source>GUI editor</source>
        <translation>GUI-Editor</translation>
    </message>
    <message>
        <source>Script edit window</source>
        <translation>Skripteditor</translation>
    </message>
    <message>
        <source>Config window</source>
        <translation>Konfigurationsfenster</translation>
    </message>
    <message>
        <source>Ask password dialog</source>
        <translation>Passwortabfrage</translation>
    </message>
    <message>
        <source>Jog</source>
        <translation>Jog</translation>
    </message>
    <message>
        <source>Screen manager</source>
        <translation>Bildschirmverwaltung</translation>
    </message>
</context>
<context>
    <name>LaserImageDialog</name>
    <message>
        <source>Laser configuration</source>
        <translation>Laserkonfiguration</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Schwelle</translation>
    </message>
    <message>
        <source>Dithering</source>
        <translation>Dithering</translation>
    </message>
    <message>
        <source>Color mode</source>
        <translation>Farbmodus</translation>
    </message>
    <message>
        <source>B / W Threshold </source>
        <translation>S/W-Schwelle </translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Breite</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Höhe</translation>
    </message>
    <message>
        <source>Keep aspect ratio</source>
        <translation>Seitenverhältnis beibehalten</translation>
    </message>
    <message>
        <source>Pixel size</source>
        <translation>Pixelgröße</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>Raster orientation</source>
        <translation>Rasterrichtung</translation>
    </message>
    <message>
        <source>Power curve configuration</source>
        <translation>Leistungskurve</translation>
    </message>
    <message>
        <source>Set default image configuration</source>
        <translation>Standard-Bildeinstellungen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Save image error</source>
        <translation>Fehler beim Speichern des Bildes</translation>
    </message>
    <message>
        <source>The picture %1 was not opened.</source>
        <translation>Das Bild %1 wurde nicht geöffnet.</translation>
    </message>
</context>
<context>
    <name>LaserManager</name>
    <message>
        <source>The picture %1 was not opened. %2</source>
        <translation>Das Bild %1 wurde nicht geöffnet. %2</translation>
    </message>
</context>
<context>
    <name>LoadGCodeStatusDialog</name>
    <message>
        <source>Operation Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Loading G-code file:</source>
        <translation>G-Code-Datei wird geladen:</translation>
    </message>
    <message>
        <source>Creating segments:</source>
        <translation>Segmente werden erzeugt:</translation>
    </message>
    <message>
        <source>Parametrization:</source>
        <translation>Parametrierung:</translation>
    </message>
    <message>
        <source>Optimalization:</source>
        <translation>Optimierung:</translation>
    </message>
    <message>
        <source>Generating view:</source>
        <translation>Ansicht wird erzeugt:</translation>
    </message>
</context>
<context>
    <name>MKitPidConfigWidget</name>
    <message>
        <source>MotionKit Oscilloscope</source>
        <translation>MotionKit-Oszilloskop</translation>
    </message>
    <message>
        <source>Error Alarm Threshold</source>
        <translation>Alarmschwelle Schleppfehler</translation>
    </message>
    <message>
        <source>Zero Offset</source>
        <translation>Nullabgleich</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>PID Settings</source>
        <translation>PID-Einstellungen</translation>
    </message>
    <message>
        <source>%1[%2], MotionKit: %3 PID Cfg</source>
        <translation>%1[%2], MotionKit: %3 PID-Konfig.</translation>
    </message>
    <message>
        <source>Scope Control</source>
        <translation>Oszilloskop-Steuerung</translation>
    </message>
    <message>
        <source>Scope Data Source</source>
        <translation>Oszilloskop-Datenquelle</translation>
    </message>
    <message>
        <source>MotionKit Auto Zero Offset</source>
        <translation>MotionKit automatischer Nullabgleich</translation>
    </message>
    <message>
        <source>Auto Zero Offset Failed!
Make Sure That Controller is Enabled and Axis is Still.</source>
        <translation>Automatischer Nullabgleich fehlgeschlagen!
Stellen Sie sicher, dass die Steuerung freigegeben ist und die Achse stillsteht.</translation>
    </message>
</context>
<context>
    <name>MKitPidConfigWindow</name>
    <message>
        <source>MKit PID Configuration</source>
        <translation>MKit PID-Konfiguration</translation>
    </message>
    <message>
        <source>%1[%2], MotionKit: %3 PID Configuration</source>
        <translation>%1[%2], MotionKit: %3 PID-Konfiguration</translation>
    </message>
    <message>
        <source>%1: typed but not yet sent when the controller was disconnected, and not taken: %2</source>
        <translation>%1: eingegeben, aber beim Trennen der Steuerung noch nicht gesendet und daher nicht übernommen: %2</translation>
    </message>
</context>
<context>
    <name>MKitsIndexHomeDiagWidget</name>
    <message>
        <source>MKit %1</source>
        <translation>MKit %1</translation>
    </message>
    <message>
        <source>Axis %1</source>
        <translation>Achse %1</translation>
    </message>
</context>
<context>
    <name>MPGConfigWidget</name>
    <message>
        <source>Enable Hardware Zerbin-MPG support</source>
        <translation>Hardware-Unterstützung für Zerbin-MPG aktivieren</translation>
    </message>
    <message>
        <source>Set Defaults For Halvern MPG</source>
        <translation>Standardwerte für Halvern-Handrad</translation>
    </message>
    <message>
        <source>MPG Increments Configuration</source>
        <translation>Handrad-Schrittweiten</translation>
    </message>
    <message>
        <source>Increment x1</source>
        <translation>Schrittweite x1</translation>
    </message>
    <message>
        <source>Increment x10</source>
        <translation>Schrittweite x10</translation>
    </message>
    <message>
        <source>Increment x100</source>
        <translation>Schrittweite x100</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Einheiten</translation>
    </message>
    <message>
        <source>Axis Selection Inputs</source>
        <translation>Eingänge Achsauswahl</translation>
    </message>
    <message>
        <source>MPG Increment Selection Inputs</source>
        <translation>Handrad-Eingänge Schrittweitenwahl</translation>
    </message>
    <message>
        <source>Increment Selection Inputs</source>
        <translation>Eingänge Schrittweitenwahl</translation>
    </message>
    <message>
        <source>MPG encoder</source>
        <translation>Handrad-Geber</translation>
    </message>
    <message>
        <source>MPG Encoder Configuration</source>
        <translation>Handrad-Geber</translation>
    </message>
    <message>
        <source>Device not in estop or idle state</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Are you sure to overwrite existing MPG configuration?</source>
        <translation>Bestehende Handradkonfiguration wirklich überschreiben?</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Macro</source>
        <translation>Makro</translation>
    </message>
    <message>
        <source>Diagnostic</source>
        <translation>Diagnose</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Close G-code</source>
        <translation>G-Code schließen</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Change Profile</source>
        <translation>Profil wechseln</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Sicherung</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Homing</source>
        <translation>Referenzfahrt</translation>
    </message>
    <message>
        <source>Execute homing on all axes?</source>
        <translation>Referenzfahrt aller Achsen ausführen?</translation>
    </message>
    <message>
        <source>Firmware Upload</source>
        <translation>Firmware aufspielen</translation>
    </message>
    <message>
        <source>New Firmware Uploaded Successfuly</source>
        <translation>Neue Firmware erfolgreich aufgespielt</translation>
    </message>
    <message>
        <source>Device&apos;s firmware upload failed</source>
        <translation>Aufspielen der Gerätefirmware fehlgeschlagen</translation>
    </message>
    <message>
        <source>Device&apos;s firmware failed to upload</source>
        <translation>Firmware des Geräts konnte nicht aufgespielt werden</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Do you want disconnect current device?</source>
        <translation>Aktuelles Gerät trennen?</translation>
    </message>
    <message>
        <source>Zerbin/IP connection failed!</source>
        <translation>Zerbin/IP-Verbindung fehlgeschlagen!</translation>
    </message>
    <message>
        <source>(result: %1)</source>
        <translation>(Ergebnis: %1)</translation>
    </message>
    <message>
        <source>Attempt reconnect?</source>
        <translation>Erneut verbinden?</translation>
    </message>
    <message>
        <source>Zerbin/IP connection lost!</source>
        <translation>Zerbin/IP-Verbindung verloren!</translation>
    </message>
    <message>
        <source>(status: %1)</source>
        <translation>(Status: %1)</translation>
    </message>
    <message>
        <source>EStop signal not configured!</source>
        <translation>Not-Halt-Signal nicht konfiguriert!</translation>
    </message>
    <message>
        <source>EStop IO port is not operational!</source>
        <translation>Not-Halt-IO-Port ist nicht betriebsbereit!</translation>
    </message>
    <message>
        <source>EStop signal is active!</source>
        <translation>Not-Halt-Signal ist aktiv!</translation>
    </message>
    <message>
        <source>Limit switch is active!</source>
        <translation>Endschalter ist aktiv!</translation>
    </message>
    <message>
        <source>Spindle fault!</source>
        <translation>Spindelfehler!</translation>
    </message>
    <message>
        <source>MotionKit(s) frequency range exceeded!</source>
        <translation>Frequenzbereich der MotionKits überschritten!</translation>
    </message>
    <message>
        <source>Zerbin/IP controller enable failed due to emergency conditions check.</source>
        <translation>Freigabe der Zerbin/IP-Steuerung wegen der Not-Halt-Prüfung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Error, Enable failed!</source>
        <translation>Fehler, Freigabe fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Firmware version mismatch</source>
        <translation>Firmware-Version passt nicht</translation>
    </message>
    <message>
        <source>Assert Info</source>
        <translation>Assert-Information</translation>
    </message>
    <message>
        <source>Zerbin/IP motion controller Warning:</source>
        <translation>Warnung der Zerbin/IP-Bewegungssteuerung:</translation>
    </message>
    <message>
        <source>Controller Warning info ID:%1
exp:  &apos;%2&apos;
file: &apos;%3&apos;
line:  %4

Please send this information to:
%5
to help improve this software</source>
        <translation>Steuerungswarnung ID:%1
exp:  &apos;%2&apos;
file: &apos;%3&apos;
line:  %4

Bitte senden Sie diese Informationen an:
%5
um die Software zu verbessern</translation>
    </message>
    <message>
        <source>HF Exception information</source>
        <translation>HF-Ausnahmeinformation</translation>
    </message>
    <message>
        <source>Zerbin/IP %1 HF exception warning:</source>
        <translation>Zerbin/IP %1 HF-Ausnahmewarnung:</translation>
    </message>
    <message>
        <source>CPU registers &amp; stack frame:

R0:   	%1
R1:   	%2
R2:   	%3
R3:   	%4
R12:  	%5
LR:   	%6
PC:   	%7
PSR:  	%8
CFSR: 	%9
BFAR: 	%10

inLg: 	%11
lgMd: 	%12
lgFm: 	%13

Please send this information to:
%14
to help improve this software</source>
        <translation>CPU-Register und Stack-Frame:

R0:   	%1
R1:   	%2
R2:   	%3
R3:   	%4
R12:  	%5
LR:   	%6
PC:   	%7
PSR:  	%8
CFSR: 	%9
BFAR: 	%10

inLg: 	%11
lgMd: 	%12
lgFm: 	%13

Bitte senden Sie diese Informationen an:
%14
um die Software zu verbessern</translation>
    </message>
    <message>
        <source>Axis has no MotionKit assigned!</source>
        <translation>Der Achse ist kein MotionKit zugeordnet!</translation>
    </message>
    <message>
        <source>Axis velocity == 0, but homing switch not active!</source>
        <translation>Achsgeschwindigkeit == 0, aber Referenzschalter nicht aktiv!</translation>
    </message>
    <message>
        <source>Wrong axis state.</source>
        <translation>Falscher Achszustand.</translation>
    </message>
    <message>
        <source>Wrong homing state.</source>
        <translation>Falscher Referenzfahrtzustand.</translation>
    </message>
    <message>
        <source>Homing with index requested, but no index signal configured.</source>
        <translation>Referenzfahrt auf Nullimpuls angefordert, aber kein Nullimpulssignal konfiguriert.</translation>
    </message>
    <message>
        <source>Homing completed, but index is in forbidden area.</source>
        <translation>Referenzfahrt abgeschlossen, aber der Nullimpuls liegt im verbotenen Bereich.</translation>
    </message>
    <message>
        <source>Index not found.</source>
        <translation>Nullimpuls nicht gefunden.</translation>
    </message>
    <message>
        <source>Homing IO Signal not assigned.</source>
        <translation>IO-Signal für die Referenzfahrt nicht zugeordnet.</translation>
    </message>
    <message>
        <source>Homing Error on axis: %1</source>
        <translation>Referenzfahrtfehler an Achse: %1</translation>
    </message>
    <message>
        <source>Axis State: %1</source>
        <translation>Achszustand: %1</translation>
    </message>
    <message>
        <source>Kestrin™</source>
        <translation>Kestrin™</translation>
    </message>
    <message>
        <source>Change Configuration Profile</source>
        <translation>Konfigurationsprofil wechseln</translation>
    </message>
    <message>
        <source>Set screen</source>
        <translation>Bildschirm wählen</translation>
    </message>
    <message>
        <source>Reload screen</source>
        <translation>Bildschirm neu laden</translation>
    </message>
    <message>
        <source>Set Python Path</source>
        <translation>Python-Pfad setzen</translation>
    </message>
    <message>
        <source>Open GUI editor</source>
        <translation>GUI-Editor öffnen</translation>
    </message>
    <message>
        <source>Close GUI editor</source>
        <translation>GUI-Editor schließen</translation>
    </message>
    <message>
        <source>Device Selection</source>
        <translation>Geräteauswahl</translation>
    </message>
    <message>
        <source>Show Device Selection Dialog</source>
        <translation>Geräteauswahl anzeigen</translation>
    </message>
    <message>
        <source>Show Script Editor</source>
        <translation>Skripteditor anzeigen</translation>
    </message>
    <message>
        <source>Stop all scripts</source>
        <translation>Alle Skripte stoppen</translation>
    </message>
    <message>
        <source>Zerbin/IP Monitor</source>
        <translation>Zerbin/IP-Monitor</translation>
    </message>
    <message>
        <source>Open Zerbin/IP Monitor Window</source>
        <translation>Zerbin/IP-Monitor öffnen</translation>
    </message>
    <message>
        <source>Show Debug Console</source>
        <translation>Debug-Konsole anzeigen</translation>
    </message>
    <message>
        <source>Show Debug Console Window</source>
        <translation>Fenster der Debug-Konsole anzeigen</translation>
    </message>
    <message>
        <source>Parameters table</source>
        <translation>Parametertabelle</translation>
    </message>
    <message>
        <source>Actions table</source>
        <translation>Aktionstabelle</translation>
    </message>
    <message>
        <source>Make objects debug file</source>
        <translation>Objekt-Debug-Datei erstellen</translation>
    </message>
    <message>
        <source>Python</source>
        <translation>Python</translation>
    </message>
    <message>
        <source>Python problem. Can&apos;t write python installation path file.</source>
        <translation>Python-Problem. Die Datei mit dem Python-Pfad kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close Kestrin ?</source>
        <translation>Kestrin beenden?</translation>
    </message>
    <message>
        <source>Device not in estop or idle state.</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand.</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>G-Code (*.nc *.ngc *.tap);;Image (*.jpg *.jpeg *.bmp *.png *.gif);;Text (*.txt);;All (*.*)</source>
        <translation>G-Code (*.nc *.ngc *.tap);;Bild (*.jpg *.jpeg *.bmp *.png *.gif);;Text (*.txt);;Alle (*.*)</translation>
    </message>
    <message>
        <source>GCode file modified</source>
        <translation>G-Code-Datei geändert</translation>
    </message>
    <message>
        <source>GCode file modified while Device is not in EStop nor Idle state!
The file is NOT reloaded!</source>
        <translation>Die G-Code-Datei wurde geändert, während das Gerät weder im Not-Halt noch im Ruhezustand ist!
Die Datei wird NICHT neu geladen!</translation>
    </message>
    <message>
        <source>GCode file modified outside Kestrin.
Do you want to reload the GCode file?</source>
        <translation>Die G-Code-Datei wurde außerhalb von Kestrin geändert.
Möchten Sie die G-Code-Datei neu laden?</translation>
    </message>
    <message>
        <source>Set python path</source>
        <translation>Python-Pfad setzen</translation>
    </message>
    <message>
        <source>The chosen file is not an executable program.</source>
        <translation>Die gewählte Datei ist kein ausführbares Programm.</translation>
    </message>
    <message>
        <source>Device is not in idle state.</source>
        <translation>Gerät ist nicht im Ruhezustand.</translation>
    </message>
    <message>
        <source>Probing</source>
        <translation>Antasten</translation>
    </message>
    <message>
        <source>Execute probing?</source>
        <translation>Antasten ausführen?</translation>
    </message>
    <message>
        <source>PID Manual Tuning</source>
        <translation>PID manuell einstellen</translation>
    </message>
    <message>
        <source>MotionKit %1 PID</source>
        <translation>MotionKit %1 PID</translation>
    </message>
    <message>
        <source>PID Auto-Tuning</source>
        <translation>PID-Autotuning</translation>
    </message>
    <message>
        <source>Axis %1 PID Auto-Tuning</source>
        <translation>Achse %1 PID-Autotuning</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Device is not in E-STOP state.</source>
        <translation>Gerät ist nicht im Not-Halt.</translation>
    </message>
    <message>
        <source>Change profile</source>
        <translation>Profil wechseln</translation>
    </message>
    <message>
        <source>Change profile?</source>
        <translation>Profil wechseln?</translation>
    </message>
    <message>
        <source>Finish edit GUI mode first.</source>
        <translation>Beenden Sie zuerst die GUI-Bearbeitung.</translation>
    </message>
    <message>
        <source>Make debug file for objects:</source>
        <translation>Debug-Datei für Objekte erstellen:</translation>
    </message>
    <message>
        <source>All (</source>
        <translation>Alle (</translation>
    </message>
    <message>
        <source>Just active (</source>
        <translation>Nur aktive (</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>Work offsets</source>
        <translation>Werkstücknullpunkte</translation>
    </message>
    <message>
        <source>Show the work coordinate systems</source>
        <translation>Die Werkstück-Koordinatensysteme anzeigen</translation>
    </message>
    <message>
        <source>Timers debug</source>
        <translation>Timer-Diagnose</translation>
    </message>
    <message>
        <source>Reset the timers of the debug registry</source>
        <translation>Die Timer des Diagnoseregisters zurücksetzen</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keine)</translation>
    </message>
    <message>
        <source>The Python interpreter was not found: %1 (named in %2).
Install Python 3, or choose its interpreter with Configuration &gt; Set Python Path.</source>
        <translation>Der Python-Interpreter wurde nicht gefunden: %1 (angegeben in %2).
Installieren Sie Python 3 oder wählen Sie seinen Interpreter unter Konfiguration &gt; Python-Pfad setzen.</translation>
    </message>
    <message>
        <source>The program&apos;s Python test script is missing: %1.
The program&apos;s installation is incomplete: build or install it again.</source>
        <translation>Das Python-Testskript des Programms fehlt: %1.
Die Installation des Programms ist unvollständig: Bauen oder installieren Sie es erneut.</translation>
    </message>
    <message>
        <source>The Python check could not run: %1</source>
        <translation>Die Python-Prüfung konnte nicht ausgeführt werden: %1</translation>
    </message>
    <message>
        <source>The Python interpreter %1 did not start the test script within %2 s: the computer may be busy, or the interpreter cannot run the program&apos;s script modules.
Retry the check, or choose another interpreter with Configuration &gt; Set Python Path.</source>
        <translation>Der Python-Interpreter %1 hat das Testskript nicht innerhalb von %2 s gestartet: Der Computer ist möglicherweise ausgelastet, oder der Interpreter kann die Skriptmodule des Programms nicht ausführen.
Wiederholen Sie die Prüfung, oder wählen Sie unter Konfiguration &gt; Python-Pfad setzen einen anderen Interpreter.</translation>
    </message>
    <message>
        <source>The test script %1 ended with an error under the Python interpreter %2: the interpreter cannot run the program&apos;s scripts (Diagnostic &gt; Show Debug Console shows what the script wrote).
Choose another interpreter with Configuration &gt; Set Python Path.</source>
        <translation>Das Testskript %1 endete unter dem Python-Interpreter %2 mit einem Fehler: Der Interpreter kann die Skripte des Programms nicht ausführen (Diagnose &gt; Debug-Konsole anzeigen zeigt, was das Skript ausgegeben hat).
Wählen Sie unter Konfiguration &gt; Python-Pfad setzen einen anderen Interpreter.</translation>
    </message>
    <message>
        <source>The controller is in bootloader mode; this program works with firmware version %1.</source>
        <translation>Die Steuerung ist im Bootloader-Modus; dieses Programm arbeitet mit der Firmware-Version %1.</translation>
    </message>
    <message>
        <source>The controller&apos;s firmware version is %1; this program works with firmware version %2.</source>
        <translation>Die Firmware-Version der Steuerung ist %1; dieses Programm arbeitet mit der Firmware-Version %2.</translation>
    </message>
    <message>
        <source>No firmware image for this controller&apos;s model is installed with the program: it cannot update the controller.</source>
        <translation>Für das Modell dieser Steuerung ist mit dem Programm kein Firmware-Abbild installiert: Es kann die Steuerung nicht aktualisieren.</translation>
    </message>
    <message>
        <source>No firmware image for this controller&apos;s model (%1) is installed with the program: it cannot update the controller.</source>
        <translation>Für das Modell dieser Steuerung (%1) ist mit dem Programm kein Firmware-Abbild installiert: Es kann die Steuerung nicht aktualisieren.</translation>
    </message>
    <message>
        <source>To bring the controller up to date, start the firmware uploader hnuploader, press Start, choose the controller&apos;s firmware file (*.hnfmw), tick the controller and press OK. Then connect again.</source>
        <translation>Um die Steuerung zu aktualisieren, starten Sie das Firmware-Ladeprogramm hnuploader, drücken Sie Start, wählen Sie die Firmware-Datei der Steuerung (*.hnfmw), haken Sie die Steuerung an und drücken Sie OK. Verbinden Sie danach erneut.</translation>
    </message>
</context>
<context>
    <name>MdiLineWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>MDI</source>
        <translation>MDI</translation>
    </message>
    <message>
        <source>Device not in estop or idle state.</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand.</translation>
    </message>
</context>
<context>
    <name>MkConfWidget</name>
    <message>
        <source>MotionKit </source>
        <translation>MotionKit </translation>
    </message>
    <message>
        <source>Set enable delay = %1 for all motion kits?</source>
        <translation>Freigabeverzögerung = %1 für alle MotionKits setzen?</translation>
    </message>
    <message>
        <source>Set reset duration = %1 for all motion kits?</source>
        <translation>Reset-Dauer = %1 für alle MotionKits setzen?</translation>
    </message>
    <message>
        <source>MotionKit setup</source>
        <translation>MotionKit-Einrichtung</translation>
    </message>
    <message>
        <source>Motor tuning</source>
        <translation>Motoreinstellung</translation>
    </message>
    <message>
        <source>Manual PID configuration</source>
        <translation>Manuelle PID-Konfiguration</translation>
    </message>
    <message>
        <source>Slave correction</source>
        <translation>Slave-Korrektur</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Backlash compensation</source>
        <translation>Umkehrspielkompensation</translation>
    </message>
    <message>
        <source>Set all MotionKits</source>
        <translation>Für alle MotionKits setzen</translation>
    </message>
    <message>
        <source>Enable delay</source>
        <translation>Freigabeverzögerung</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Reset duration</source>
        <translation>Reset-Dauer</translation>
    </message>
    <message>
        <source>Steps betw index</source>
        <translation>Schritte zw. Nullimpulsen</translation>
    </message>
    <message>
        <source>Steps</source>
        <translation>Schritte</translation>
    </message>
    <message>
        <source>Hm surr forbiden</source>
        <translation>Ref.-Umgebung verboten</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Hm sur warning</source>
        <translation>Ref.-Umgebung Warnung</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Reversed</source>
        <translation>Umgekehrt</translation>
    </message>
    <message>
        <source>Encoder direction</source>
        <translation>Geberrichtung</translation>
    </message>
    <message>
        <source>Step polarization</source>
        <translation>Schrittpolarität</translation>
    </message>
    <message>
        <source>Positive</source>
        <translation>Positiv</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>Negativ</translation>
    </message>
    <message>
        <source>Input signals</source>
        <translation>Eingangssignale</translation>
    </message>
    <message>
        <source>Output signals</source>
        <translation>Ausgangssignale</translation>
    </message>
    <message>
        <source>inch</source>
        <translation>Zoll</translation>
    </message>
</context>
<context>
    <name>ModFmwUploadDialog</name>
    <message>
        <source>Please wait... It is not recommended to interrupt this operation.</source>
        <translation>Bitte warten... Diesen Vorgang sollten Sie nicht unterbrechen.</translation>
    </message>
    <message>
        <source>Zerbin expansion module firmware upgrade...</source>
        <translation>Firmware-Update des Zerbin-Erweiterungsmoduls...</translation>
    </message>
    <message>
        <source>Uploading new firmware version(%1) to module: %2[%3]</source>
        <translation>Neue Firmware-Version (%1) wird auf Modul %2[%3] aufgespielt</translation>
    </message>
    <message>
        <source>The firmware upload of version %1 to module %2[%3] failed.</source>
        <translation>Das Aufspielen der Firmware-Version %1 auf Modul %2[%3] ist fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>ModuleConfWidget</name>
    <message>
        <source>Motion Kits</source>
        <translation>MotionKits</translation>
    </message>
    <message>
        <source>IO Signals</source>
        <translation>IO-Signale</translation>
    </message>
    <message>
        <source>Encoders</source>
        <translation>Geber</translation>
    </message>
</context>
<context>
    <name>ModuleEncConfigWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>PPR</source>
        <translation>Impulse/U</translation>
    </message>
</context>
<context>
    <name>ModuleEncsConfigWidget</name>
    <message>
        <source>Channel %1</source>
        <translation>Kanal %1</translation>
    </message>
    <message>
        <source>General configuration</source>
        <translation>Allgemeine Konfiguration</translation>
    </message>
</context>
<context>
    <name>ModuleIOsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>MotionPlannerCfgWidget</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Default G64 value</source>
        <translation>Standardwert G64</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>CV Stop Angle</source>
        <translation>CV-Stoppwinkel</translation>
    </message>
    <message>
        <source>Tangential Axis</source>
        <translation>Tangentialachse</translation>
    </message>
    <message>
        <source>Helper Visualization</source>
        <translation>Hilfsdarstellung</translation>
    </message>
    <message>
        <source>Play Animation</source>
        <translation>Animation abspielen</translation>
    </message>
    <message>
        <source>G28/G30 positions</source>
        <translation>G28/G30-Positionen</translation>
    </message>
    <message>
        <source>CV Stop angle has to be greater than Tangential Lift angle.</source>
        <translation>Der CV-Stoppwinkel muss größer als der Tangential-Abhebewinkel sein.</translation>
    </message>
    <message>
        <source>CV Stop angle set to: %1</source>
        <translation>CV-Stoppwinkel gesetzt auf: %1</translation>
    </message>
    <message>
        <source>Device not in estop or idle state</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand</translation>
    </message>
</context>
<context>
    <name>MotorTuning</name>
    <message>
        <source>MotionKit </source>
        <translation>MotionKit </translation>
    </message>
    <message>
        <source> of module: </source>
        <translation> des Moduls: </translation>
    </message>
    <message>
        <source>Steps/</source>
        <translation>Schritte/</translation>
    </message>
    <message>
        <source>Dynamics Configuration</source>
        <translation>Dynamik-Konfiguration</translation>
    </message>
    <message>
        <source>steps per unit</source>
        <translation>Schritte pro Einheit</translation>
    </message>
    <message>
        <source>velocity</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>acceleration</source>
        <translation>Beschleunigung</translation>
    </message>
    <message>
        <source>jerk</source>
        <translation>Ruck</translation>
    </message>
    <message>
        <source>&lt;p&gt;You can type value in units per minute by adding &apos;m&apos; at the end.&lt;/p&gt;&lt;p&gt;&lt;b&gt;example: &lt;/b&gt;type &lt;i&gt;1000m&lt;/i&gt;&lt;span style=&quot;font-family:&apos;Helvetica&apos;;&quot;&gt; ⏎&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-family:&apos;Helvetica&apos;;&quot;&gt;Value will be automatically recalculated to 16.7 units/s.&lt;/span&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;Sie können den Wert in Einheiten pro Minute eingeben, indem Sie ein &apos;m&apos; anhängen.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Beispiel: &lt;/b&gt;Eingabe &lt;i&gt;1000m&lt;/i&gt;&lt;span style=&quot;font-family:&apos;Helvetica&apos;;&quot;&gt; ⏎&lt;/span&gt;&lt;/p&gt;&lt;p&gt;&lt;span style=&quot;font-family:&apos;Helvetica&apos;;&quot;&gt;Der Wert wird automatisch in 16.7 Einheiten/s umgerechnet.&lt;/span&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Helper Information</source>
        <translation>Hilfeinformation</translation>
    </message>
    <message>
        <source>units/min</source>
        <translation>Einheiten/min</translation>
    </message>
    <message>
        <source>velocity in units/min</source>
        <translation>Geschwindigkeit in Einheiten/min</translation>
    </message>
    <message>
        <source>channel freq</source>
        <translation>Kanalfrequenz</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>MKit velocity &amp; acceleration profile</source>
        <translation>MKit Geschwindigkeits- und Beschleunigungsprofil</translation>
    </message>
    <message>
        <source>Time[s]</source>
        <translation>Zeit[s]</translation>
    </message>
    <message>
        <source>Device is not in estop state.</source>
        <translation>Gerät ist nicht im Not-Halt.</translation>
    </message>
</context>
<context>
    <name>MultiMessageBox</name>
    <message>
        <source>Kestrin messages</source>
        <translation>Kestrin-Meldungen</translation>
    </message>
    <message>
        <source>Kestrin messages (%1):</source>
        <translation>Kestrin-Meldungen (%1):</translation>
    </message>
</context>
<context>
    <name>OffsetTable</name>
    <message>
        <source>Device not in estop or idle state</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Offset value is not a number: %1</source>
        <translation>Verschiebungswert ist keine Zahl: %1</translation>
    </message>
</context>
<context>
    <name>OffsetsConfigWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Offset Coords</source>
        <translation>Verschiebungen</translation>
    </message>
    <message>
        <source>ZeroAll axes</source>
        <translation>Alle Achsen nullen</translation>
    </message>
    <message>
        <source>Zero %1 axis</source>
        <translation>Achse %1 nullen</translation>
    </message>
    <message>
        <source>axis %1</source>
        <translation>Achse %1</translation>
    </message>
    <message>
        <source>Apply offset</source>
        <translation>Verschiebung übernehmen</translation>
    </message>
    <message>
        <source>Actual offset base:</source>
        <translation>Aktiver Nullpunkt:</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Device not in estop or idle state</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand</translation>
    </message>
    <message>
        <source>Actual offset base: %1</source>
        <translation>Aktiver Nullpunkt: %1</translation>
    </message>
</context>
<context>
    <name>OneParamUpdateWidgets</name>
    <message>
        <source>Current G-command:</source>
        <translation>Aktueller G-Befehl:</translation>
    </message>
    <message>
        <source>Plane:</source>
        <translation>Ebene:</translation>
    </message>
    <message>
        <source>Abs/inc:</source>
        <translation>Abs/Ink:</translation>
    </message>
    <message>
        <source>Inch/mm:</source>
        <translation>Zoll/mm:</translation>
    </message>
    <message>
        <source>Canned cycle return:</source>
        <translation>Bohrzyklus Rückzug:</translation>
    </message>
    <message>
        <source>Canned cycle r-plane:</source>
        <translation>Bohrzyklus R-Ebene:</translation>
    </message>
    <message>
        <source>Canned cycle position:</source>
        <translation>Bohrzyklus Position:</translation>
    </message>
    <message>
        <source>Canned cycle wait time:</source>
        <translation>Bohrzyklus Verweilzeit:</translation>
    </message>
    <message>
        <source>Canned cycle peck:</source>
        <translation>Bohrzyklus Zustellung:</translation>
    </message>
    <message>
        <source>Selected tool nr:</source>
        <translation>Gewähltes Werkzeug Nr.:</translation>
    </message>
    <message>
        <source>Tool offset nr:</source>
        <translation>Werkzeugkorrektur Nr.:</translation>
    </message>
    <message>
        <source>Precision:</source>
        <translation>Genauigkeit:</translation>
    </message>
    <message>
        <source>Feedrate:</source>
        <translation>Vorschub:</translation>
    </message>
    <message>
        <source>Spindle speed:</source>
        <translation>Spindeldrehzahl:</translation>
    </message>
</context>
<context>
    <name>OutsideExecutor</name>
    <message>
        <source>A script set the %1 of the widget %2 to %3, which is taken as %4: %5</source>
        <translation>Ein Skript hat %1 des Widgets %2 auf %3 gesetzt; verwendet wird %4: %5</translation>
    </message>
</context>
<context>
    <name>ParamNrSelectionDialog</name>
    <message>
        <source>Param selection</source>
        <translation>Parameterauswahl</translation>
    </message>
</context>
<context>
    <name>ParamsDialog</name>
    <message>
        <source>Parameters table</source>
        <translation>Parametertabelle</translation>
    </message>
    <message>
        <source>Nr</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Value str</source>
        <translation>Wert (Text)</translation>
    </message>
    <message>
        <source>R/W</source>
        <translation>L/S</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Gespeichert</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>PathSegment</name>
    <message>
        <source>Word %1 has no finite value</source>
        <translation>Wort %1 hat keinen endlichen Wert</translation>
    </message>
    <message>
        <source>Segment build without parameter store</source>
        <translation>Segmentaufbau ohne Parameterspeicher</translation>
    </message>
    <message>
        <source>Start position is not finite</source>
        <translation>Startposition ist nicht endlich</translation>
    </message>
    <message>
        <source>Invalid dwell time value P in G4</source>
        <translation>Ungültige Verweilzeit P in G4</translation>
    </message>
    <message>
        <source>Unknown G command for base offset change</source>
        <translation>Unbekannter G-Befehl für den Nullpunktwechsel</translation>
    </message>
    <message>
        <source>Unbuildable segment</source>
        <translation>Segment kann nicht aufgebaut werden</translation>
    </message>
    <message>
        <source>Feed move without feed rate (F is 0 or not set)</source>
        <translation>Vorschubbewegung ohne Vorschub (F ist 0 oder nicht gesetzt)</translation>
    </message>
    <message>
        <source>Segment geometry is not finite</source>
        <translation>Segmentgeometrie ist nicht endlich</translation>
    </message>
    <message>
        <source>Invalid G command</source>
        <translation>Ungültiger G-Befehl</translation>
    </message>
    <message>
        <source>Arc parameters invalid. Arc center not defined.</source>
        <translation>Ungültige Kreisparameter. Kreismittelpunkt nicht definiert.</translation>
    </message>
    <message>
        <source>Arc parameters invalid. Distance to arc center from start position differs from the one from destination position.</source>
        <translation>Ungültige Kreisparameter. Der Abstand vom Startpunkt zum Kreismittelpunkt weicht vom Abstand vom Zielpunkt ab.</translation>
    </message>
    <message>
        <source>Invalid base parameter number P in G10</source>
        <translation>Ungültige Nullpunktnummer P in G10</translation>
    </message>
    <message>
        <source>Unknown parameter in G10</source>
        <translation>Unbekannter Parameter in G10</translation>
    </message>
    <message>
        <source>Invalid rotation angle 360 R parameter in G68</source>
        <translation>Ungültiger Drehwinkel 360 im R-Parameter von G68</translation>
    </message>
    <message>
        <source>Unknown G command for G92 offset</source>
        <translation>Unbekannter G-Befehl für die G92-Verschiebung</translation>
    </message>
    <message>
        <source>Invalid parameter assignment expression</source>
        <translation>Ungültiger Ausdruck in der Parameterzuweisung</translation>
    </message>
    <message>
        <source>Parameter number out of range in assignment</source>
        <translation>Parameternummer der Zuweisung außerhalb des Bereichs</translation>
    </message>
</context>
<context>
    <name>PathTimeController</name>
    <message>
        <source>calculating</source>
        <translation>wird berechnet</translation>
    </message>
</context>
<context>
    <name>PositionIOWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Position IO Port Channel</source>
        <translation>Kanal des Positionsports</translation>
    </message>
    <message>
        <source>Position Channel: </source>
        <translation>Positionskanal: </translation>
    </message>
</context>
<context>
    <name>ProfileOperations</name>
    <message>
        <source>&quot;%1&quot; is no profile name.</source>
        <translation>„%1“ ist kein Profilname.</translation>
    </message>
    <message>
        <source>Profile &quot;%1&quot; exists.</source>
        <translation>Profil "%1" existiert bereits.</translation>
    </message>
    <message>
        <source>There is no profile &quot;%1&quot;.</source>
        <translation>Es gibt kein Profil „%1“.</translation>
    </message>
    <message>
        <source>The configuration file %1 could not be written.</source>
        <translation>Die Konfigurationsdatei %1 konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>%1 could not be replaced.</source>
        <translation>%1 konnte nicht ersetzt werden.</translation>
    </message>
    <message>
        <source>The archive holds no profile folder.</source>
        <translation>Das Archiv enthält keinen Profilordner.</translation>
    </message>
</context>
<context>
    <name>ProfilesDialog</name>
    <message>
        <source>Configuration Profile Selection</source>
        <translation>Auswahl des Konfigurationsprofils</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Create New</source>
        <translation>Neu anlegen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Set the profile as default</source>
        <translation>Profil als Standard setzen</translation>
    </message>
    <message>
        <source>Enter profile name...</source>
        <translation>Profilname eingeben...</translation>
    </message>
    <message>
        <source>Profile name</source>
        <translation>Profilname</translation>
    </message>
    <message>
        <source>Warning!</source>
        <translation>Warnung!</translation>
    </message>
    <message>
        <source>This is a template profile. All changes in the configuration will be lost after Kestrin update!</source>
        <translation>Dies ist ein Vorlagenprofil. Alle Änderungen der Konfiguration gehen beim nächsten Kestrin-Update verloren!</translation>
    </message>
    <message>
        <source>The imported profile &quot;%1&quot; holds scripts that its buttons and actions run:

%2

Keep the profile?</source>
        <translation>Das importierte Profil &quot;%1&quot; enthält Skripte, die seine Schaltflächen und Aktionen ausführen:

%2

Profil behalten?</translation>
    </message>
    <message>
        <source>Import profile</source>
        <translation>Profil importieren</translation>
    </message>
    <message>
        <source>Can&apos;t create profile</source>
        <translation>Profil kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Wrong profile name.<byte value="xd"/>
 Allowed signs: 0-9, a-z, A-Z, -, _</source>
        <translation>Falscher Profilname.</translation>
    </message>
    <message>
        <source>Profile &quot;%1&quot; exists.</source>
        <translation>Profil &quot;%1&quot; existiert bereits.</translation>
    </message>
    <message>
        <source>Making config.xml error</source>
        <translation>Fehler beim Erstellen von config.xml</translation>
    </message>
    <message>
        <source>Delete profile</source>
        <translation>Profil löschen</translation>
    </message>
    <message>
        <source>Do you want delete profile &quot;%1&quot;?</source>
        <translation>Profil &quot;%1&quot; löschen?</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Can&apos;t delete profile folder</source>
        <translation>Profilordner kann nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Export profile</source>
        <translation>Profil exportieren</translation>
    </message>
    <message>
        <source>Profile export failed</source>
        <translation>Profilexport fehlgeschlagen</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; exists. Do you want overwrite it?</source>
        <translation>Die Datei &quot;%1&quot; existiert. Überschreiben?</translation>
    </message>
    <message>
        <source>Profile export success.</source>
        <translation>Profil erfolgreich exportiert.</translation>
    </message>
    <message>
        <source>Profile import failed</source>
        <translation>Profilimport fehlgeschlagen</translation>
    </message>
    <message>
        <source>no permission to read it</source>
        <translation>keine Berechtigung zum Lesen</translation>
    </message>
    <message>
        <source>Its configuration file config.xml cannot be read. %1</source>
        <translation>Seine Konfigurationsdatei config.xml kann nicht gelesen werden. %1</translation>
    </message>
    <message>
        <source>The configuration file config.xml of these profiles cannot be read:</source>
        <translation>Die Konfigurationsdatei config.xml dieser Profile kann nicht gelesen werden:</translation>
    </message>
    <message numerus="yes">
        <source>... and %n more (the tip of each marked row names its reason).</source>
        <translation>
            <numerusform>... und %n weiteres (der Tipp jeder markierten Zeile nennt den Grund).</numerusform>
            <numerusform>... und %n weitere (der Tipp jeder markierten Zeile nennt den Grund).</numerusform>
        </translation>
    </message>
    <message>
        <source>No permission.</source>
        <translation>Keine Berechtigung.</translation>
    </message>
    <message>
        <source>Copy profile error</source>
        <translation>Fehler beim Kopieren des Profils</translation>
    </message>
    <message>
        <source>Can&apos;t copy profile</source>
        <translation>Profil kann nicht kopiert werden</translation>
    </message>
    <message>
        <source>Can&apos;t import profile</source>
        <translation>Profil kann nicht importiert werden</translation>
    </message>
    <message>
        <source>Profile export failed. %1</source>
        <translation>Profilexport fehlgeschlagen. %1</translation>
    </message>
    <message>
        <source>Profile import failed. %1</source>
        <translation>Profilimport fehlgeschlagen. %1</translation>
    </message>
</context>
<context>
    <name>PyActionEditDialog</name>
    <message>
        <source>Action Edit</source>
        <translation>Aktion bearbeiten</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Änderung</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Steigend</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Fallend</translation>
    </message>
    <message>
        <source>Reach up level</source>
        <translation>Überschreitungspegel</translation>
    </message>
    <message>
        <source>Reach down level</source>
        <translation>Unterschreitungspegel</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Start trajectory</source>
        <translation>Bahnstart</translation>
    </message>
    <message>
        <source>Stop trajectory</source>
        <translation>Bahnstopp</translation>
    </message>
    <message>
        <source>Trajectory Finished</source>
        <translation>Bahn beendet</translation>
    </message>
    <message>
        <source>Trajectory Pause ON</source>
        <translation>Bahnpause EIN</translation>
    </message>
    <message>
        <source>Trajectory Pause OFF</source>
        <translation>Bahnpause AUS</translation>
    </message>
    <message>
        <source>Timer</source>
        <translation>Timer</translation>
    </message>
    <message>
        <source>IO Change</source>
        <translation>IO-Änderung</translation>
    </message>
    <message>
        <source>Spindle RPM Alarm</source>
        <translation>Spindeldrehzahl-Alarm</translation>
    </message>
    <message>
        <source>Zerbin connected</source>
        <translation>Zerbin verbunden</translation>
    </message>
    <message>
        <source>Param Change</source>
        <translation>Parameteränderung</translation>
    </message>
    <message>
        <source>THC Torch Lost</source>
        <translation>THC Brenner verloren</translation>
    </message>
    <message>
        <source>Control enabled</source>
        <translation>Steuerung aktiviert</translation>
    </message>
    <message>
        <source>Control disabled</source>
        <translation>Steuerung deaktiviert</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>IO</source>
        <translation>IO</translation>
    </message>
    <message>
        <source>IO Level</source>
        <translation>IO-Pegel</translation>
    </message>
    <message>
        <source>Time Period</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Param number</source>
        <translation>Parameternummer</translation>
    </message>
    <message>
        <source>Param Level</source>
        <translation>Parameterwert</translation>
    </message>
    <message>
        <source>Edit Script</source>
        <translation>Skript bearbeiten</translation>
    </message>
    <message>
        <source>Script name</source>
        <translation>Skriptname</translation>
    </message>
    <message>
        <source>Stopped by &quot;stop button&quot;</source>
        <translation>Durch &quot;Stopp-Taste&quot; beendet</translation>
    </message>
    <message>
        <source>Reach up</source>
        <translation>Überschreitung</translation>
    </message>
    <message>
        <source>Reach down</source>
        <translation>Unterschreitung</translation>
    </message>
</context>
<context>
    <name>PyActionsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Python Actions List</source>
        <translation>Liste der Python-Aktionen</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>Steuerung</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Python Actions</source>
        <translation>Python-Aktionen</translation>
    </message>
    <message>
        <source>Really delete action?</source>
        <translation>Aktion wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>PythonConsole</name>
    <message>
        <source>Clear All</source>
        <translation>Alles löschen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Kestrin already running.
</source>
        <translation>Kestrin läuft bereits.
</translation>
    </message>
    <message>
        <source>Device in EStop mode</source>
        <translation>Gerät im Not-Halt</translation>
    </message>
    <message>
        <source>Destination point outside a soft limit</source>
        <translation>Zielpunkt außerhalb einer Software-Endlage</translation>
    </message>
    <message>
        <source>Axis: X not referenced</source>
        <translation>Achse X nicht referenziert</translation>
    </message>
    <message>
        <source>Axis: Y not referenced</source>
        <translation>Achse Y nicht referenziert</translation>
    </message>
    <message>
        <source>Axis: Z not referenced</source>
        <translation>Achse Z nicht referenziert</translation>
    </message>
    <message>
        <source>Axis: A not referenced</source>
        <translation>Achse A nicht referenziert</translation>
    </message>
    <message>
        <source>Axis: B not referenced</source>
        <translation>Achse B nicht referenziert</translation>
    </message>
    <message>
        <source>Axis: C not referenced</source>
        <translation>Achse C nicht referenziert</translation>
    </message>
    <message>
        <source>An axis is using external points</source>
        <translation>Eine Achse verwendet externe Punkte</translation>
    </message>
    <message>
        <source>Device is probing</source>
        <translation>Gerät tastet an</translation>
    </message>
    <message>
        <source>Command requires 6 position arguments</source>
        <translation>Der Befehl benötigt 6 Positionsargumente</translation>
    </message>
    <message>
        <source>Velocity is lower or equal than 0</source>
        <translation>Geschwindigkeit ist kleiner oder gleich 0</translation>
    </message>
    <message>
        <source>Velocity is not 0</source>
        <translation>Geschwindigkeit ist nicht 0</translation>
    </message>
    <message>
        <source>IO Signal not assigned</source>
        <translation>IO-Signal nicht zugeordnet</translation>
    </message>
    <message>
        <source>Wrong IO value</source>
        <translation>Falscher IO-Wert</translation>
    </message>
    <message>
        <source>Controller is not in Run mode</source>
        <translation>Steuerung ist nicht im Betriebsmodus</translation>
    </message>
    <message>
        <source>Axis is moving</source>
        <translation>Achse bewegt sich</translation>
    </message>
    <message>
        <source>Device is disconnected</source>
        <translation>Gerät ist getrennt</translation>
    </message>
    <message>
        <source>Torch signal not assigned</source>
        <translation>Brennersignal nicht zugeordnet</translation>
    </message>
    <message>
        <source>Torch up or down signal not assigned</source>
        <translation>Signal Brenner hoch oder runter nicht zugeordnet</translation>
    </message>
    <message>
        <source>Torch analog signal not assigned</source>
        <translation>Analoges Brennersignal nicht zugeordnet</translation>
    </message>
    <message>
        <source>Torch signal is off</source>
        <translation>Brennersignal ist aus</translation>
    </message>
    <message>
        <source>Invalid axis number</source>
        <translation>Ungültige Achsnummer</translation>
    </message>
    <message>
        <source>Device is not in EStop nor in Idle mode</source>
        <translation>Gerät ist weder im Not-Halt noch im Ruhezustand</translation>
    </message>
    <message>
        <source>Input value out of range</source>
        <translation>Eingabewert außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>Trajectory pause is on</source>
        <translation>Bahnpause ist aktiv</translation>
    </message>
    <message>
        <source>Selected port is an input port</source>
        <translation>Der gewählte Port ist ein Eingangsport</translation>
    </message>
    <message>
        <source>Selected pin is assigned to IO</source>
        <translation>Der gewählte Pin ist einem IO zugeordnet</translation>
    </message>
    <message>
        <source>No such pin</source>
        <translation>Pin existiert nicht</translation>
    </message>
    <message>
        <source>Desired port doesn&apos;t exist</source>
        <translation>Der gewünschte Port existiert nicht</translation>
    </message>
    <message>
        <source>Device is not in Idle nor in trajectory state</source>
        <translation>Gerät ist weder im Ruhezustand noch in einer Bahnfahrt</translation>
    </message>
    <message>
        <source>Wrong probe number</source>
        <translation>Falsche Tasternummer</translation>
    </message>
    <message>
        <source>Wrong GCode syntax</source>
        <translation>Falsche G-Code-Syntax</translation>
    </message>
    <message>
        <source>Probe signal on</source>
        <translation>Tastersignal aktiv</translation>
    </message>
    <message>
        <source>No such signal</source>
        <translation>Signal existiert nicht</translation>
    </message>
    <message>
        <source>Can&apos;t be set from script</source>
        <translation>Kann nicht per Skript gesetzt werden</translation>
    </message>
    <message>
        <source>Can&apos;t set in laser image mode</source>
        <translation>Im Laserbildmodus nicht einstellbar</translation>
    </message>
    <message>
        <source>Function stopped</source>
        <translation>Funktion gestoppt</translation>
    </message>
    <message>
        <source>Controller is not enabled</source>
        <translation>Steuerung ist nicht freigegeben</translation>
    </message>
    <message>
        <source>Device in MPG state</source>
        <translation>Gerät im Handradbetrieb</translation>
    </message>
    <message>
        <source>Device in JOG state</source>
        <translation>Gerät im JOG-Betrieb</translation>
    </message>
    <message>
        <source>Device in HOMING state</source>
        <translation>Gerät in Referenzfahrt</translation>
    </message>
    <message>
        <source>Thc state is on</source>
        <translation>THC ist eingeschaltet</translation>
    </message>
    <message>
        <source>EStop signal is not set</source>
        <translation>Not-Halt-Signal ist nicht zugeordnet</translation>
    </message>
    <message>
        <source>EStop signal is Active</source>
        <translation>Not-Halt-Signal ist aktiv</translation>
    </message>
    <message>
        <source>Enable controller problem. Check configuration</source>
        <translation>Problem bei der Freigabe der Steuerung. Konfiguration prüfen</translation>
    </message>
    <message>
        <source>PyAction doesn&apos;t exists</source>
        <translation>Python-Aktion existiert nicht</translation>
    </message>
    <message>
        <source>Action is not ready to work</source>
        <translation>Aktion ist nicht bereit</translation>
    </message>
    <message>
        <source>Other error</source>
        <translation>Anderer Fehler</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>Action is not in idle state</source>
        <translation>Aktion ist nicht im Ruhezustand</translation>
    </message>
    <message>
        <source>Execute mdi or run script action is in stopping state</source>
        <translation>Die MDI- oder Skriptaktion wird gerade gestoppt</translation>
    </message>
    <message>
        <source>Execute mdi or run script action is used by another source</source>
        <translation>Die MDI- oder Skriptaktion wird von einer anderen Quelle verwendet</translation>
    </message>
    <message>
        <source>Start trajectory pyAction is run</source>
        <translation>Python-Aktion zum Bahnstart läuft</translation>
    </message>
    <message>
        <source>Stop trajectory pyAction is run</source>
        <translation>Python-Aktion zum Bahnstopp läuft</translation>
    </message>
    <message>
        <source>Finish trajectory pyAction is run</source>
        <translation>Python-Aktion zum Bahnende läuft</translation>
    </message>
    <message>
        <source>Another operation use planner</source>
        <translation>Eine andere Operation verwendet den Bahnplaner</translation>
    </message>
    <message>
        <source>Device disconnected</source>
        <translation>Gerät getrennt</translation>
    </message>
    <message>
        <source>Device is not in idle state</source>
        <translation>Gerät ist nicht im Ruhezustand</translation>
    </message>
    <message>
        <source>Device is in estop state</source>
        <translation>Gerät ist im Not-Halt</translation>
    </message>
    <message>
        <source>Wrong seg nr</source>
        <translation>Falsche Segmentnummer</translation>
    </message>
    <message>
        <source>Can&apos;t start from this line</source>
        <translation>Start ab dieser Zeile nicht möglich</translation>
    </message>
    <message>
        <source>THC on, arc on signal off</source>
        <translation>THC ein, Lichtbogensignal aus</translation>
    </message>
    <message>
        <source>Trajectory outside Soft Limits</source>
        <translation>Bahn außerhalb der Software-Endlagen</translation>
    </message>
    <message>
        <source>Axis not referenced</source>
        <translation>Achse nicht referenziert</translation>
    </message>
    <message>
        <source>Axis not enabled</source>
        <translation>Achse nicht freigegeben</translation>
    </message>
    <message>
        <source>Zero velocity</source>
        <translation>Geschwindigkeit null</translation>
    </message>
    <message>
        <source>GCode not loaded</source>
        <translation>Kein G-Code geladen</translation>
    </message>
    <message>
        <source>Spindle speed signal or trajectory trigged signal is not set</source>
        <translation>Spindeldrehzahlsignal oder bahnausgelöstes Signal ist nicht zugeordnet</translation>
    </message>
    <message>
        <source>Wrong sync out number (correct numbers: 0-3)</source>
        <translation>Falsche Nummer des Synchronausgangs (gültig: 0-3)</translation>
    </message>
    <message>
        <source>Sync out is not set</source>
        <translation>Synchronausgang ist nicht zugeordnet</translation>
    </message>
    <message>
        <source>Probing is on</source>
        <translation>Antasten läuft</translation>
    </message>
    <message>
        <source>Jogging is on</source>
        <translation>Tippbetrieb läuft</translation>
    </message>
    <message>
        <source>Homing is on</source>
        <translation>Referenzfahrt läuft</translation>
    </message>
    <message>
        <source>Autotuning is on</source>
        <translation>Autotuning ist aktiv</translation>
    </message>
    <message>
        <source>Start trajectory manager was showed</source>
        <translation>Bahnstart-Fenster wurde angezeigt</translation>
    </message>
    <message>
        <source>Problem with view updating</source>
        <translation>Problem beim Aktualisieren der Ansicht</translation>
    </message>
    <message>
        <source>Negative actual segment number in interpreter</source>
        <translation>Negative aktuelle Segmentnummer im Interpreter</translation>
    </message>
    <message>
        <source>Script problem - can&apos;t start</source>
        <translation>Skriptproblem - Start nicht möglich</translation>
    </message>
    <message>
        <source>Script problem - python busy</source>
        <translation>Skriptproblem - Python beschäftigt</translation>
    </message>
    <message>
        <source>Script problem - stopped</source>
        <translation>Skriptproblem - gestoppt</translation>
    </message>
    <message>
        <source>Script problem - finished with no zero error code</source>
        <translation>Skriptproblem - mit Fehlercode ungleich null beendet</translation>
    </message>
    <message>
        <source>GCode syntax error</source>
        <translation>G-Code-Syntaxfehler</translation>
    </message>
    <message>
        <source>To many mdi lists</source>
        <translation>Zu viele MDI-Listen</translation>
    </message>
    <message>
        <source>Action stopped</source>
        <translation>Aktion gestoppt</translation>
    </message>
    <message>
        <source>Python busy</source>
        <translation>Python beschäftigt</translation>
    </message>
    <message>
        <source>Probing conditions failed</source>
        <translation>Bedingungen für das Antasten nicht erfüllt</translation>
    </message>
    <message>
        <source>Start action not defined</source>
        <translation>Startaktion nicht definiert</translation>
    </message>
    <message>
        <source>Traj points maker not ready</source>
        <translation>Bahnpunkterzeugung nicht bereit</translation>
    </message>
    <message>
        <source>Device is moving</source>
        <translation>Gerät bewegt sich</translation>
    </message>
    <message>
        <source>No jog step segments</source>
        <translation>Keine Segmente für den Jog-Schritt</translation>
    </message>
    <message>
        <source>Parallel move conditions failed</source>
        <translation>Bedingungen für die Parallelfahrt nicht erfüllt</translation>
    </message>
    <message>
        <source>Action blocked by another action</source>
        <translation>Aktion durch eine andere Aktion blockiert</translation>
    </message>
    <message>
        <source>Move to position conditions failed</source>
        <translation>Bedingungen für die Positionierfahrt nicht erfüllt</translation>
    </message>
    <message>
        <source>Thc mode is not set to ThcMode.Off</source>
        <translation>THC-Modus ist nicht auf ThcMode.Off gesetzt</translation>
    </message>
    <message>
        <source>MPG increment min value is 1e-5 unit for linear axis and 5.73e-4 unit for rotary axis</source>
        <translation>Die kleinste Handrad-Schrittweite ist 1e-5 Einheiten für Linearachsen und 5.73e-4 Einheiten für Rundachsen</translation>
    </message>
    <message>
        <source>Select script</source>
        <translation>Skript wählen</translation>
    </message>
    <message>
        <source>Python (*.py)</source>
        <translation>Python (*.py)</translation>
    </message>
    <message>
        <source>Script location invalid.</source>
        <translation>Skriptort ungültig.</translation>
    </message>
    <message>
        <source>(different values)</source>
        <translation>(verschiedene Werte)</translation>
    </message>
    <message>
        <source>Valid characters are letters, numbers and &apos;_&apos;</source>
        <translation>Erlaubt sind Buchstaben, Ziffern und &apos;_&apos;</translation>
    </message>
    <message>
        <source>Valid numbers</source>
        <translation>Nur Zahlen</translation>
    </message>
    <message>
        <source>Color Selection</source>
        <translation>Farbauswahl</translation>
    </message>
    <message>
        <source>Font Selection</source>
        <translation>Schriftauswahl</translation>
    </message>
    <message>
        <source>Pixmap Selection</source>
        <translation>Bildauswahl</translation>
    </message>
    <message>
        <source>Icon Selection</source>
        <translation>Symbolauswahl</translation>
    </message>
    <message>
        <source>The picture %1 was not opened. %2</source>
        <translation>Das Bild %1 wurde nicht geöffnet. %2</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>Bild öffnen</translation>
    </message>
</context>
<context>
    <name>ScopeChannelCfgWidget</name>
    <message>
        <source>On/Off</source>
        <translation>Ein/Aus</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Rst</source>
        <translation>Rst</translation>
    </message>
    <message>
        <source>Val / Div</source>
        <translation>Wert / Div</translation>
    </message>
    <message>
        <source>Channel %1 Vertical Position</source>
        <translation>Kanal %1 vertikale Position</translation>
    </message>
    <message>
        <source>Ch%1 On</source>
        <translation>K%1 ein</translation>
    </message>
</context>
<context>
    <name>ScopeChannelInfoWidget</name>
    <message>
        <source>Channel : 0</source>
        <translation>Kanal : 0</translation>
    </message>
    <message>
        <source>Signal Source:</source>
        <translation>Signalquelle:</translation>
    </message>
    <message>
        <source>MKit 0, FollowingError</source>
        <translation>MKit 0, Schleppfehler</translation>
    </message>
    <message>
        <source>Scale:</source>
        <translation>Skala:</translation>
    </message>
    <message>
        <source>0.1 / div</source>
        <translation>0.1 / Div</translation>
    </message>
    <message>
        <source>Channel : %1</source>
        <translation>Kanal : %1</translation>
    </message>
    <message>
        <source>%1 / div</source>
        <translation>%1 / Div</translation>
    </message>
    <message>
        <source>%1[%2], MKit: %3, %4</source>
        <translation>%1[%2], MKit: %3, %4</translation>
    </message>
</context>
<context>
    <name>ScopeDataSrcCfgWidget</name>
    <message>
        <source>Channel: 0 Source</source>
        <translation>Kanal: 0 Quelle</translation>
    </message>
    <message>
        <source>MotionKit:</source>
        <translation>MotionKit:</translation>
    </message>
    <message>
        <source>Parameter:</source>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>Channel %1:</source>
        <translation>Kanal %1:</translation>
    </message>
</context>
<context>
    <name>ScopeHorizontalCfgWidget</name>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Rst</source>
        <translation>Rst</translation>
    </message>
    <message>
        <source>Time t / Div</source>
        <translation>Zeit t / Div</translation>
    </message>
    <message>
        <source>Horizontal Position</source>
        <translation>Horizontale Position</translation>
    </message>
</context>
<context>
    <name>ScopeTriggerCfgWidget</name>
    <message>
        <source>Trigger Value: 0.000</source>
        <translation>Triggerwert: 0.000</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Force</source>
        <translation>Erzwingen</translation>
    </message>
    <message>
        <source>Channel: %1</source>
        <translation>Kanal: %1</translation>
    </message>
    <message>
        <source>One Shot</source>
        <translation>Einzeln</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Rising Edge</source>
        <translation>Steigende Flanke</translation>
    </message>
    <message>
        <source>Falling Edge</source>
        <translation>Fallende Flanke</translation>
    </message>
    <message>
        <source>Trigger Value: %1</source>
        <translation>Triggerwert: %1</translation>
    </message>
</context>
<context>
    <name>ScreenExtent</name>
    <message>
        <source>The largest font is %1 pixels, a twelfth of the display&apos;s shorter side: a larger one leaves the rest of the screen, its E-stop among it, no room on the display.</source>
        <translation>Die größte Schrift ist %1 Pixel groß, ein Zwölftel der kürzeren Seite der Anzeige: Eine größere lässt dem übrigen Bildschirm, seinem Not-Halt darunter, keinen Platz auf der Anzeige.</translation>
    </message>
    <message>
        <source>One widget takes at most half of the display&apos;s width and height (%1 x %2 pixels), which leaves the rest of the screen, its E-stop among it, room on the display.</source>
        <translation>Ein Widget nimmt höchstens die halbe Breite und Höhe der Anzeige ein (%1 x %2 Pixel), sodass dem übrigen Bildschirm, seinem Not-Halt darunter, Platz auf der Anzeige bleibt.</translation>
    </message>
    <message>
        <source>A margin, a border, a padding or a space between letters takes at most %1 pixels, so that the six lengths across a widget take at most a sixth of the display&apos;s shorter side, which leaves the rest of the screen, its E-stop among it, room on the display.</source>
        <translation>Ein Außenabstand, ein Rahmen, ein Innenabstand oder ein Abstand zwischen Buchstaben nimmt höchstens %1 Pixel ein, sodass die sechs Längen quer über ein Widget höchstens ein Sechstel der kürzeren Seite der Anzeige einnehmen und dem übrigen Bildschirm, seinem Not-Halt darunter, Platz auf der Anzeige bleibt.</translation>
    </message>
</context>
<context>
    <name>ScreenManager</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>This is default screen. All changes will be overwriten after update. If you don&apos;t want to loose your changes, make a copy of this screen.</source>
        <translation>Dies ist der Standardbildschirm. Alle Änderungen werden beim Update überschrieben. Um Ihre Änderungen zu behalten, legen Sie eine Kopie dieses Bildschirms an.</translation>
    </message>
    <message>
        <source>Screen is not saved. Save it now?</source>
        <translation>Der Bildschirm ist nicht gespeichert. Jetzt speichern?</translation>
    </message>
    <message>
        <source>Can&apos;t create screen folder</source>
        <translation>Bildschirmordner kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Can&apos;t create screen scripts folder</source>
        <translation>Skriptordner des Bildschirms kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Can&apos;t copy default colors.css</source>
        <translation>Standard-colors.css kann nicht kopiert werden</translation>
    </message>
    <message>
        <source>Can&apos;t open screen file</source>
        <translation>Bildschirmdatei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Can&apos;t write screen file</source>
        <translation>Bildschirmdatei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Can&apos;t save screen.</source>
        <translation>Bildschirm kann nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Can&apos;t copy screen.</source>
        <translation>Bildschirm kann nicht kopiert werden.</translation>
    </message>
    <message>
        <source>The default screen is shown instead.</source>
        <translation>Stattdessen wird der Standardbildschirm angezeigt.</translation>
    </message>
    <message>
        <source>An empty screen is shown instead.</source>
        <translation>Stattdessen wird ein leerer Bildschirm angezeigt.</translation>
    </message>
    <message>
        <source>%1 (at byte %2).</source>
        <translation>%1 (bei Byte %2).</translation>
    </message>
    <message>
        <source>The screen file %1 could not be loaded: %2</source>
        <translation>Die Bildschirmdatei %1 konnte nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>the widget type &quot;%1&quot; is unknown.</source>
        <translation>der Widget-Typ &quot;%1&quot; ist unbekannt.</translation>
    </message>
    <message>
        <source>its outermost widget &quot;%1&quot; is no layout.</source>
        <translation>sein äußerstes Widget &quot;%1&quot; ist kein Layout.</translation>
    </message>
    <message>
        <source>The style sheet %1 is not used: %2</source>
        <translation>Das Stylesheet %1 wird nicht verwendet: %2</translation>
    </message>
    <message>
        <source>it describes %1 widgets, more than the limit of %2.</source>
        <translation>sie beschreibt %1 Widgets, mehr als die Grenze von %2.</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <translation>
            <numerusform>%1 und %n weiteres</numerusform>
            <numerusform>%1 und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>The screen file %1: the pictures of %2 are not shown; together with the screen&apos;s other pictures they have more than the limit of %3 pixels (%4 x %5). They stay in the file as they are.</source>
        <translation>Die Bildschirmdatei %1: Die Bilder von %2 werden nicht angezeigt; zusammen mit den übrigen Bildern des Bildschirms haben sie mehr als die Grenze von %3 Pixeln (%4 x %5). Sie bleiben unverändert in der Datei.</translation>
    </message>
    <message>
        <source>With the style sheets before it, it is larger than the limit of %1 MB for the style sheets of a screen together.</source>
        <translation>Mit den Stylesheets davor ist es größer als die Grenze von %1 MB für alle Stylesheets eines Bildschirms zusammen.</translation>
    </message>
    <message>
        <source>The style sheets of the widgets in the screen file %1 are not used: with the style sheet files, they are larger than the limit of %2 MB for the style sheets of a screen together.</source>
        <translation>Die Stylesheets der Widgets in der Bildschirmdatei %1 werden nicht verwendet: Mit den Stylesheet-Dateien sind sie größer als die Grenze von %2 MB für alle Stylesheets eines Bildschirms zusammen.</translation>
    </message>
    <message>
        <source>Can&apos;t write screen file %1: the screen takes %2 MB, more than the limit of %3 MB</source>
        <translation>Bildschirmdatei %1 kann nicht geschrieben werden: Der Bildschirm braucht %2 MB, mehr als die Grenze von %3 MB</translation>
    </message>
    <message>
        <source>Can&apos;t write screen file %1: the screen has %2 widgets, more than the limit of %3</source>
        <translation>Bildschirmdatei %1 kann nicht geschrieben werden: Der Bildschirm hat %2 Widgets, mehr als die Grenze von %3</translation>
    </message>
    <message>
        <source>%1: the rule naming the picture %2 is left out: %3</source>
        <translation>%1: Die Regel mit dem Bild %2 wird ausgelassen: %3</translation>
    </message>
    <message>
        <source>The style sheet %1</source>
        <translation>Das Stylesheet %1</translation>
    </message>
    <message>
        <source>The style sheets of the widgets in the screen file %1</source>
        <translation>Die Stylesheets der Widgets in der Bildschirmdatei %1</translation>
    </message>
    <message>
        <source>%1: a rule is left out: %2</source>
        <translation>%1: Eine Regel wird ausgelassen: %2</translation>
    </message>
    <message>
        <source>The style sheet a script gave the widget %1</source>
        <translation>Das Stylesheet, das ein Skript dem Widget %1 gab</translation>
    </message>
    <message>
        <source>%1: the picture %2 of a text is left out: %3</source>
        <translation>%1: Das Bild %2 eines Textes wird ausgelassen: %3</translation>
    </message>
    <message>
        <source>%1: the %2 %3 is taken as %4: %5</source>
        <translation>%1: %2 %3 wird als %4 verwendet: %5</translation>
    </message>
</context>
<context>
    <name>ScreenOpenGuard</name>
    <message>
        <source>Not opened for the screen.</source>
        <translation>Für den Bildschirm nicht geöffnet.</translation>
    </message>
    <message>
        <source>The file %1 is not opened for the screen: %2</source>
        <translation>Die Datei %1 wird für den Bildschirm nicht geöffnet: %2</translation>
    </message>
    <message>
        <source>It is a picture whose size cannot be read before it is decoded (only PNG, JPEG, BMP, GIF and PNM are read).</source>
        <translation>Es ist ein Bild, dessen Größe sich nicht vor dem Dekodieren lesen lässt (nur PNG, JPEG, BMP, GIF und PNM werden gelesen).</translation>
    </message>
    <message>
        <source>Its size cannot be read from its header.</source>
        <translation>Seine Größe lässt sich nicht aus dem Kopf lesen.</translation>
    </message>
    <message>
        <source>Qt would decode its %1 x %2 pixels, past what the screen&apos;s other pictures leave of the limit of %3 pixels (%4 x %5).</source>
        <translation>Qt würde seine %1 x %2 Pixel dekodieren, über das hinaus, was die anderen Bilder des Bildschirms von der Grenze von %3 Pixeln (%4 x %5) übrig lassen.</translation>
    </message>
</context>
<context>
    <name>ScreensDialog</name>
    <message>
        <source>Create New</source>
        <translation>Neu anlegen</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Enter screen name...</source>
        <translation>Bildschirmname eingeben...</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Screen editor password:</source>
        <translation>Passwort des Bildschirmeditors:</translation>
    </message>
    <message>
        <source>Screen saving</source>
        <translation>Bildschirm speichern</translation>
    </message>
    <message>
        <source>Screen selection</source>
        <translation>Bildschirmauswahl</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Screen name</source>
        <translation>Bildschirmname</translation>
    </message>
    <message>
        <source>Save as %1</source>
        <translation>Speichern als %1</translation>
    </message>
    <message>
        <source>Can&apos;t create screen</source>
        <translation>Bildschirm kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Wrong screen name.<byte value="xd"/>
 Allowed signs: 0-9, a-z, A-Z, -, _</source>
        <translation>Falscher Bildschirmname.</translation>
    </message>
    <message>
        <source>Can&apos;t copy screen</source>
        <translation>Bildschirm kann nicht kopiert werden</translation>
    </message>
    <message>
        <source>Screen &quot;%1&quot; exists.</source>
        <translation>Bildschirm &quot;%1&quot; existiert bereits.</translation>
    </message>
    <message>
        <source>No permission.</source>
        <translation>Keine Berechtigung.</translation>
    </message>
    <message>
        <source>This screen is used.</source>
        <translation>Dieser Bildschirm ist in Verwendung.</translation>
    </message>
    <message>
        <source>Delete screen</source>
        <translation>Bildschirm löschen</translation>
    </message>
    <message>
        <source>Do you want delete screen &quot;%1&quot;?</source>
        <translation>Bildschirm &quot;%1&quot; löschen?</translation>
    </message>
    <message>
        <source>Delete screen error</source>
        <translation>Fehler beim Löschen des Bildschirms</translation>
    </message>
</context>
<context>
    <name>ScriptEditStatusBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>FileName</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>test123</source>
        <translation>test123</translation>
    </message>
    <message>
        <source>Not Modified</source>
        <translation>Nicht geändert</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Bereit</translation>
    </message>
</context>
<context>
    <name>ScriptEditWindow</name>
    <message>
        <source>Kestrin™ Python Script Editor</source>
        <translation>Kestrin™ Python-Skripteditor</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Execute</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Console</source>
        <translation>Konsole</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save As..</source>
        <translation>Speichern unter..</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Stop Trajectory Planner</source>
        <translation>Bahnplaner stoppen</translation>
    </message>
    <message>
        <source>Clear Console</source>
        <translation>Konsole leeren</translation>
    </message>
    <message>
        <source>Always On Top</source>
        <translation>Immer im Vordergrund</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Open script file</source>
        <translation>Skriptdatei öffnen</translation>
    </message>
    <message>
        <source>Python (*.py)</source>
        <translation>Python (*.py)</translation>
    </message>
    <message>
        <source>Choose Script File</source>
        <translation>Skriptdatei wählen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Document is not saved. Save it now?</source>
        <translation>Das Dokument ist nicht gespeichert. Jetzt speichern?</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>File: &apos;%1&apos; doesn&apos;t exists!</source>
        <translation>Datei &apos;%1&apos; existiert nicht!</translation>
    </message>
    <message>
        <source>Can&apos;t open file: &apos;%1&apos; !</source>
        <translation>Datei kann nicht geöffnet werden: &apos;%1&apos; !</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Not Modified</source>
        <translation>Nicht geändert</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Select Font</source>
        <translation>Schrift wählen</translation>
    </message>
    <message>
        <source>Document must be saved before running!</source>
        <translation>Das Dokument muss vor dem Ausführen gespeichert werden!</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was read with characters that a save writes differently: %2.</source>
        <translation>&apos;%1&apos; wurde mit Zeichen gelesen, die das Speichern anders schreibt: %2.</translation>
    </message>
    <message>
        <source>Save it anyway?</source>
        <translation>Trotzdem speichern?</translation>
    </message>
    <message>
        <source>Can&apos;t save file: &apos;%1&apos;</source>
        <translation>Datei kann nicht gespeichert werden: &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>SearchDialog</name>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Find:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Find All</source>
        <translation>Alle suchen</translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation>Ersetzen durch:</translation>
    </message>
    <message>
        <source>Replace Next</source>
        <translation>Nächstes ersetzen</translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation>Alle ersetzen</translation>
    </message>
    <message>
        <source>Case Sensitive</source>
        <translation>Groß-/Kleinschreibung</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Backward</source>
        <translation>Rückwärts</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SetScreenStatusDialog</name>
    <message>
        <source>Screen: </source>
        <translation>Bildschirm: </translation>
    </message>
    <message>
        <source>Loading GUI file</source>
        <translation>GUI-Datei wird geladen</translation>
    </message>
    <message>
        <source>Setting colors</source>
        <translation>Farben werden gesetzt</translation>
    </message>
    <message>
        <source>Creating widgets and layouts</source>
        <translation>Widgets und Layouts werden erzeugt</translation>
    </message>
    <message>
        <source>Setting styles</source>
        <translation>Stile werden gesetzt</translation>
    </message>
    <message>
        <source>Rendering</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>Updating ___GUI.py</source>
        <translation>___GUI.py wird aktualisiert</translation>
    </message>
    <message>
        <source>Setting screen</source>
        <translation>Bildschirm wird eingerichtet</translation>
    </message>
    <message>
        <source>Creating widgets and layouts (%1 of %2)</source>
        <translation>Widgets und Layouts werden erstellt (%1 von %2)</translation>
    </message>
</context>
<context>
    <name>SheetPictures</name>
    <message numerus="yes">
        <source>The style sheets of the screen name more than %n picture files.</source>
        <translation>
            <numerusform>Die Stylesheets des Bildschirms nennen mehr als %n Bilddatei.</numerusform>
            <numerusform>Die Stylesheets des Bildschirms nennen mehr als %n Bilddateien.</numerusform>
        </translation>
    </message>
    <message>
        <source>With the pictures before it, the pictures of the screen&apos;s style sheets are larger than the limit of %1 MB together.</source>
        <translation>Mit den Bildern davor sind die Bilder der Stylesheets des Bildschirms zusammen größer als die Grenze von %1 MB.</translation>
    </message>
    <message>
        <source>It is no PNG, JPEG or BMP picture, whose size can be read before it is decoded.</source>
        <translation>Es ist kein PNG-, JPEG- oder BMP-Bild, dessen Größe vor dem Dekodieren gelesen werden kann.</translation>
    </message>
    <message>
        <source>Its size cannot be read from its header.</source>
        <translation>Seine Größe lässt sich nicht aus dem Kopf lesen.</translation>
    </message>
    <message>
        <source>It could not be copied for the screen: %1</source>
        <translation>Es konnte nicht für den Bildschirm kopiert werden: %1</translation>
    </message>
    <message>
        <source>Together with the screen&apos;s other pictures it has more than the limit of %1 pixels (%2 x %3).</source>
        <translation>Zusammen mit den anderen Bildern des Bildschirms hat es mehr als die Grenze von %1 Pixeln (%2 x %3).</translation>
    </message>
    <message>
        <source>It does not decode.</source>
        <translation>Es lässt sich nicht dekodieren.</translation>
    </message>
    <message>
        <source>It is not written as url(name) or url(&quot;name&quot;).</source>
        <translation>Es ist nicht als url(Name) oder url(&quot;Name&quot;) geschrieben.</translation>
    </message>
    <message>
        <source>It gives a style sheet through qproperty-styleSheet inside a style sheet given that way, which Qt 5 gives over and over until the program fails.</source>
        <translation>Sie gibt ein Stylesheet über qproperty-styleSheet innerhalb eines so gegebenen Stylesheets, das Qt 5 immer wieder gibt, bis das Programm versagt.</translation>
    </message>
    <message>
        <source>It gives a style sheet through qproperty-styleSheet to widgets chosen by a pseudo-state or by a property a style sheet can change (only the screen&apos;s own such as id and type may choose them), which Qt 5 can give over and over until the program fails.</source>
        <translation>Sie gibt ein Stylesheet über qproperty-styleSheet an Widgets, die nach einem Pseudozustand oder einer Eigenschaft gewählt werden, die ein Stylesheet ändern kann (nur die eigenen des Bildschirms wie id und type dürfen sie wählen); das kann Qt 5 immer wieder geben, bis das Programm versagt.</translation>
    </message>
    <message>
        <source>It gives through qproperty-styleSheet no style sheet as text, or an empty one, which Qt 5 fails on for a widget styled by a sheet of its own.</source>
        <translation>Sie gibt über qproperty-styleSheet kein Stylesheet als Text oder ein leeres, woran Qt 5 bei einem Widget mit eigenem Stylesheet versagt.</translation>
    </message>
    <message>
        <source>It is named in a style sheet that qproperty-styleSheet gives, which Qt reads for every widget that takes it; there only background, background-image and border-image, whose picture all those widgets share, may name one.</source>
        <translation>Es wird in einem Stylesheet genannt, das qproperty-styleSheet gibt und das Qt für jedes Widget liest, das es übernimmt; dort dürfen nur background, background-image und border-image ein Bild nennen, das sich all diese Widgets teilen.</translation>
    </message>
    <message>
        <source>It sets a widget&apos;s objectName, by which style sheets choose widgets (#name), which can make Qt 5 give sheets over and over until the program fails.</source>
        <translation>Sie setzt den objectName eines Widgets, nach dem Stylesheets Widgets wählen (#Name); damit kann Qt 5 Stylesheets immer wieder geben, bis das Programm versagt.</translation>
    </message>
    <message>
        <source>It is named in a text that a style sheet gives, which Qt decodes for every widget that takes it; only a widget&apos;s own text may name a picture.</source>
        <translation>Es wird in einem Text genannt, den ein Stylesheet vergibt und den Qt für jedes Widget, das ihn erhält, neu dekodiert; nur der eigene Text eines Widgets darf ein Bild nennen.</translation>
    </message>
    <message>
        <source>The text of the widget %1: the picture %2 is left out: %3</source>
        <translation>Der Text des Widgets %1: Das Bild %2 wird ausgelassen: %3</translation>
    </message>
    <message>
        <source>It names a style sheet, which a text does not read.</source>
        <translation>Es nennt ein Stylesheet, das ein Text nicht liest.</translation>
    </message>
    <message>
        <source>It names no picture file.</source>
        <translation>Es nennt keine Bilddatei.</translation>
    </message>
    <message>
        <source>A larger one stretches the screen past what the display shows.</source>
        <translation>Ein größerer Wert dehnt den Bildschirm über das hinaus, was die Anzeige zeigt.</translation>
    </message>
    <message>
        <source>The text of the widget %1 holds sizes past what the display shows: it is shown with its fonts and the spaces between its letters and words at most %2 pixels, its pictures at most %3 x %4 pixels, and its margins, paddings, borders, spacings, indents and the widths and heights of its tables adding together at most %5 pixels across and %6 down, which leaves the rest of the screen, its E-stop among it, room on the display.</source>
        <translation>Der Text des Widgets %1 enthält Größen über das hinaus, was die Anzeige zeigt: Er wird mit Schriften und Abständen zwischen Buchstaben und Wörtern von höchstens %2 Pixeln, Bildern von höchstens %3 x %4 Pixeln und Außenabständen, Innenabständen, Rahmen, Abständen, Einzügen sowie Breiten und Höhen seiner Tabellen gezeigt, die zusammen höchstens %5 Pixel in der Breite und %6 in der Höhe hinzufügen, sodass dem übrigen Bildschirm, seinem Not-Halt darunter, Platz auf der Anzeige bleibt.</translation>
    </message>
</context>
<context>
    <name>SimGLWidget</name>
    <message>
        <source>Top View</source>
        <translation>Draufsicht</translation>
    </message>
    <message>
        <source>Bottom View</source>
        <translation>Ansicht von unten</translation>
    </message>
    <message>
        <source>Right View</source>
        <translation>Ansicht von rechts</translation>
    </message>
    <message>
        <source>Left View</source>
        <translation>Ansicht von links</translation>
    </message>
    <message>
        <source>Front View</source>
        <translation>Vorderansicht</translation>
    </message>
    <message>
        <source>Rear View</source>
        <translation>Rückansicht</translation>
    </message>
    <message>
        <source>Isometric View</source>
        <translation>Isometrische Ansicht</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>Z Height Color Mapping</source>
        <translation>Z-Höhe farbig</translation>
    </message>
    <message>
        <source>Z Height Gray Mapping</source>
        <translation>Z-Höhe in Graustufen</translation>
    </message>
    <message>
        <source>Perspective</source>
        <translation>Perspektive</translation>
    </message>
    <message>
        <source>Show soft limits</source>
        <translation>Software-Endlagen anzeigen</translation>
    </message>
    <message>
        <source>3D View Options</source>
        <translation>3D-Ansicht</translation>
    </message>
</context>
<context>
    <name>SimulatorConfigWidget</name>
    <message>
        <source>Enable</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Zerbin</source>
        <translation>Zerbin</translation>
    </message>
</context>
<context>
    <name>SpecialIOConfigWidget</name>
    <message>
        <source>Emergency IO</source>
        <translation>Not-Halt-IO</translation>
    </message>
    <message>
        <source>Powersupply control IO</source>
        <translation>IO Netzteilsteuerung</translation>
    </message>
    <message>
        <source>Trajectory Synced Outputs</source>
        <translation>Bahnsynchrone Ausgänge</translation>
    </message>
    <message>
        <source>Laser</source>
        <translation>Laser</translation>
    </message>
</context>
<context>
    <name>SpindleConfigWidget</name>
    <message>
        <source>Spindle IO</source>
        <translation>Spindel-IO</translation>
    </message>
    <message>
        <source>Coolant IO</source>
        <translation>Kühlmittel-IO</translation>
    </message>
    <message>
        <source>Spindle Parameters</source>
        <translation>Spindelparameter</translation>
    </message>
    <message>
        <source>Max Motor Speed</source>
        <translation>Max. Motordrehzahl</translation>
    </message>
    <message>
        <source>RPM</source>
        <translation>U/min</translation>
    </message>
    <message>
        <source>Spindle Ready Level</source>
        <translation>Spindel-Bereitschwelle</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>Alarm level</source>
        <translation>Alarmschwelle</translation>
    </message>
    <message>
        <source>Start / stop / finish reaction</source>
        <translation>Reaktion bei Start / Stopp / Ende</translation>
    </message>
    <message>
        <source>Actions on start trajectory</source>
        <translation>Aktionen beim Bahnstart</translation>
    </message>
    <message>
        <source>Spindle reaction</source>
        <translation>Spindelreaktion</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>KEINE</translation>
    </message>
    <message>
        <source>Execute M3</source>
        <translation>M3 ausführen</translation>
    </message>
    <message>
        <source>Execute M4</source>
        <translation>M4 ausführen</translation>
    </message>
    <message>
        <source>Execute M8</source>
        <translation>M8 ausführen</translation>
    </message>
    <message>
        <source>Execute M7</source>
        <translation>M7 ausführen</translation>
    </message>
    <message>
        <source>Actions on stop trajectory</source>
        <translation>Aktionen beim Bahnstopp</translation>
    </message>
    <message>
        <source>Execute M5</source>
        <translation>M5 ausführen</translation>
    </message>
    <message>
        <source>Execute M9</source>
        <translation>M9 ausführen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Gears</source>
        <translation>Getriebestufen</translation>
    </message>
    <message>
        <source>Stop spindle first</source>
        <translation>Zuerst die Spindel stoppen</translation>
    </message>
    <message>
        <source>Min RPM</source>
        <translation>Min. U/min</translation>
    </message>
    <message>
        <source>Max RPM</source>
        <translation>Max. U/min</translation>
    </message>
    <message>
        <source>Gear Ratio</source>
        <translation>Übersetzung</translation>
    </message>
    <message>
        <source>Feedback ratio</source>
        <translation>Rückführungsverhältnis</translation>
    </message>
    <message>
        <source>Acc RPM/s</source>
        <translation>Beschl. U/min/s</translation>
    </message>
    <message>
        <source>Decel RPM/s</source>
        <translation>Verzög. U/min/s</translation>
    </message>
    <message>
        <source>Actual gear: </source>
        <translation>Aktuelle Getriebestufe: </translation>
    </message>
    <message>
        <source>Device not in estop or idle state</source>
        <translation>Gerät nicht im Not-Halt oder Ruhezustand</translation>
    </message>
</context>
<context>
    <name>StartTrajDialog</name>
    <message>
        <source>Mode and actions configuration:</source>
        <translation>Modus und Aktionen:</translation>
    </message>
    <message>
        <source>Parameters configuration:</source>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>To execute before start:</source>
        <translation>Vor dem Start ausführen:</translation>
    </message>
    <message>
        <source>Show previous segments on view</source>
        <translation>Vorherige Segmente in der Ansicht zeigen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Update view</source>
        <translation>Ansicht aktualisieren</translation>
    </message>
    <message>
        <source>Start trajectory</source>
        <translation>Bahnstart</translation>
    </message>
    <message>
        <source>Start trajectory configuration</source>
        <translation>Bahnstart-Einstellungen</translation>
    </message>
    <message>
        <source>The modal state at this line could not be worked out.
No start in &quot;make access segments&quot; mode: close this window and try again.</source>
        <translation>Der modale Zustand an dieser Zeile konnte nicht ermittelt werden.
Kein Start im Modus &quot;Anfahrsegmente erzeugen&quot;: Fenster schließen und erneut versuchen.</translation>
    </message>
</context>
<context>
    <name>StartTrajWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>folow the g-code exactly</source>
        <translation>G-Code exakt folgen</translation>
    </message>
    <message>
        <source>make access segments</source>
        <translation>Anfahrsegmente erzeugen</translation>
    </message>
    <message>
        <source>start trajectory mode</source>
        <translation>Bahnstartmodus</translation>
    </message>
    <message>
        <source>straight</source>
        <translation>gerade</translation>
    </message>
    <message>
        <source>safe Z-pos</source>
        <translation>sichere Z-Pos.</translation>
    </message>
    <message>
        <source>access mode</source>
        <translation>Anfahrmodus</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>safe Z (abs)</source>
        <translation>sicheres Z (abs)</translation>
    </message>
    <message>
        <source>show this window</source>
        <translation>dieses Fenster anzeigen</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>KEINE</translation>
    </message>
    <message>
        <source>Execute M3</source>
        <translation>M3 ausführen</translation>
    </message>
    <message>
        <source>Execute M4</source>
        <translation>M4 ausführen</translation>
    </message>
    <message>
        <source>Spindle reaction</source>
        <translation>Spindelreaktion</translation>
    </message>
    <message>
        <source>Execute M8</source>
        <translation>M8 ausführen</translation>
    </message>
    <message>
        <source>Execute M7</source>
        <translation>M7 ausführen</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Can&apos;t start from this line with &quot;follow the g-code exacly&quot; mode.
Would you like to set &quot;make access segments&quot; mode?</source>
        <translation>Start ab dieser Zeile ist im Modus &quot;G-Code exakt folgen&quot; nicht möglich.
Möchten Sie den Modus &quot;Anfahrsegmente erzeugen&quot; einstellen?</translation>
    </message>
</context>
<context>
    <name>StatusBarWidget</name>
    <message>
        <source>Connected: –</source>
        <translation>Verbunden: –</translation>
    </message>
    <message>
        <source>Configuration Profile: -</source>
        <translation>Konfigurationsprofil: -</translation>
    </message>
    <message>
        <source>Screen: -</source>
        <translation>Bildschirm: -</translation>
    </message>
    <message>
        <source>State: </source>
        <translation>Zustand: </translation>
    </message>
    <message>
        <source>Connected device: –</source>
        <translation>Verbundenes Gerät: –</translation>
    </message>
    <message>
        <source>Connected device: %1, sn: %2</source>
        <translation>Verbundenes Gerät: %1, SN: %2</translation>
    </message>
    <message>
        <source>(connection lost/error: %1)</source>
        <translation>(Verbindung verloren/Fehler: %1)</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Configuration Profile: %1</source>
        <translation>Konfigurationsprofil: %1</translation>
    </message>
    <message>
        <source>Screen: %1</source>
        <translation>Bildschirm: %1</translation>
    </message>
    <message>
        <source>Start waits for the last run&apos;s end macros - Stop cancels it</source>
        <translation>Start wartet auf die Endmakros des letzten Laufs - Stop bricht ab</translation>
    </message>
    <message>
        <source>Start waits for the screen&apos;s script set-up - Stop cancels it</source>
        <translation>Start wartet auf die Skripteinrichtung des Bildschirms - Stop bricht ab</translation>
    </message>
    <message>
        <source>Start waits for the program&apos;s rebuild - Stop cancels it</source>
        <translation>Start wartet auf den Neuaufbau des Programms - Stop bricht ab</translation>
    </message>
    <message>
        <source>Start waits for the program-time calculation to stop - Stop cancels it</source>
        <translation>Start wartet auf das Ende der Programmzeitberechnung - Stop bricht ab</translation>
    </message>
    <message>
        <source>Start waits for the before-start G-code and macros - Stop cancels it</source>
        <translation>Start wartet auf den G-Code vor dem Start und die Makros - Stop bricht ab</translation>
    </message>
</context>
<context>
    <name>SyntaxPrompter</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>SysModInfoWidget</name>
    <message>
        <source>Zerbin System Modules</source>
        <translation>Zerbin-Systemmodule</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Bus</source>
        <translation>Bus</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Bootloader</source>
        <translation>Bootloader</translation>
    </message>
</context>
<context>
    <name>TangentialAxisConfWidget</name>
    <message>
        <source>Tangential Axis Enable</source>
        <translation>Tangentialachse aktiv</translation>
    </message>
    <message>
        <source>Z Lift Angle</source>
        <translation>Z-Abhebewinkel</translation>
    </message>
    <message>
        <source>Z Lift Amount</source>
        <translation>Z-Abhebehöhe</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Set Axis A as rotary axis first.</source>
        <translation>Zuerst Achse A als Rundachse einstellen.</translation>
    </message>
    <message>
        <source>Enable Axis A first.</source>
        <translation>Zuerst Achse A aktivieren.</translation>
    </message>
    <message>
        <source>Tangential Lift angle has to be lower than CV stop angle.</source>
        <translation>Der Tangential-Abhebewinkel muss kleiner als der CV-Stoppwinkel sein.</translation>
    </message>
    <message>
        <source>Lift angle set to: </source>
        <translation>Abhebewinkel gesetzt auf: </translation>
    </message>
</context>
<context>
    <name>TestStatusDialog</name>
    <message>
        <source>Generating graphs </source>
        <translation>Diagramme werden erzeugt </translation>
    </message>
    <message>
        <source>Ready:</source>
        <translation>Fertig:</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>TextException</name>
    <message>
        <source>An unexpected error; the log holds its details.</source>
        <translation>Ein unerwarteter Fehler; das Protokoll enthält die Einzelheiten.</translation>
    </message>
</context>
<context>
    <name>ThcConfigAntiDiveWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>To disable Anti-dive function, set Anti-dive velocity = 0</source>
        <translation>Anti-Dive abschalten: Anti-Dive-Geschwindigkeit = 0 setzen</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Anti-dive velocity</source>
        <translation>Anti-Dive-Geschwindigkeit</translation>
    </message>
    <message>
        <source>Anti-dive delay</source>
        <translation>Anti-Dive-Verzögerung</translation>
    </message>
</context>
<context>
    <name>ThcConfigModeWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>THC mode</source>
        <translation>THC-Modus</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>Analog</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>Smart analog</source>
        <translation>Smart analog</translation>
    </message>
    <message>
        <source>Torch on mode</source>
        <translation>Brenner-Ein-Modus</translation>
    </message>
</context>
<context>
    <name>ThcConfigMoveDynamicsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Amplification</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>mm/V</source>
        <translation>mm/V</translation>
    </message>
    <message>
        <source>Dead band</source>
        <translation>Totband</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
</context>
<context>
    <name>ThcConfigParametersWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Velocity</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <source>mm/min</source>
        <translation>mm/min</translation>
    </message>
    <message>
        <source>Max deviation (+)</source>
        <translation>Max. Abweichung (+)</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Max deviation (-)</source>
        <translation>Max. Abweichung (-)</translation>
    </message>
    <message>
        <source>Torch voltage</source>
        <translation>Brennerspannung</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Reverse direction</source>
        <translation>Richtung umkehren</translation>
    </message>
    <message>
        <source>Thc reverse direction</source>
        <translation>THC Richtung umkehren</translation>
    </message>
</context>
<context>
    <name>ThcConfigPlasmaWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Voltage division factor</source>
        <translation>Spannungsteiler</translation>
    </message>
    <message>
        <source>1 / </source>
        <translation>1 / </translation>
    </message>
</context>
<context>
    <name>ThcConfigPotentiometerWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>Skalierung</translation>
    </message>
    <message>
        <source>Voltage min</source>
        <translation>Spannung min.</translation>
    </message>
    <message>
        <source>voltage max</source>
        <translation>Spannung max.</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
</context>
<context>
    <name>ThcConfigSignalsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Potentiometer settings</source>
        <translation>Potentiometer-Einstellungen</translation>
    </message>
</context>
<context>
    <name>ThcConfigTorchOnVoltageWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Voltage min</source>
        <translation>Spannung min.</translation>
    </message>
    <message>
        <source>Voltage max</source>
        <translation>Spannung max.</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
</context>
<context>
    <name>ThcConfigWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Modus</translation>
    </message>
    <message>
        <source>Signals</source>
        <translation>Signale</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Anti-Dive</source>
        <translation>Anti-Dive</translation>
    </message>
    <message>
        <source>Torch on voltage</source>
        <translation>Brenner-Ein-Spannung</translation>
    </message>
    <message>
        <source>Movement dynamics</source>
        <translation>Bewegungsdynamik</translation>
    </message>
    <message>
        <source>Plasma</source>
        <translation>Plasma</translation>
    </message>
    <message>
        <source>Torch potentiometer position min</source>
        <translation>Brenner-Potentiometer Position min.</translation>
    </message>
    <message>
        <source>Torch potentiometer position max</source>
        <translation>Brenner-Potentiometer Position max.</translation>
    </message>
    <message>
        <source>Torch on voltage min</source>
        <translation>Brenner-Ein-Spannung min.</translation>
    </message>
    <message>
        <source>Torch on voltage max</source>
        <translation>Brenner-Ein-Spannung max.</translation>
    </message>
    <message>
        <source>Thc smart analog amplification</source>
        <translation>THC Verstärkung smart analog</translation>
    </message>
    <message>
        <source>Thc voltage deadband</source>
        <translation>THC Spannungs-Totband</translation>
    </message>
    <message>
        <source>Thc velocity</source>
        <translation>THC-Geschwindigkeit</translation>
    </message>
    <message>
        <source>Torch voltage threshold</source>
        <translation>Schwelle Brennerspannung</translation>
    </message>
    <message>
        <source>Thc max deviation negative</source>
        <translation>THC max. Abweichung negativ</translation>
    </message>
    <message>
        <source>Thc max deviation positive</source>
        <translation>THC max. Abweichung positiv</translation>
    </message>
    <message>
        <source>Torch voltage division factor</source>
        <translation>Teilerfaktor Brennerspannung</translation>
    </message>
</context>
<context>
    <name>TimersDbgDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>cnt</source>
        <translation>Anz.</translation>
    </message>
    <message>
        <source>sum</source>
        <translation>Summe</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min.</translation>
    </message>
    <message>
        <source>avg</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>max</source>
        <translation>max.</translation>
    </message>
    <message>
        <source>comm</source>
        <translation>Komm.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>ToolsTableDialog</name>
    <message>
        <source>Tools Table</source>
        <translation>Werkzeugtabelle</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Tool nr offset</source>
        <translation>Korrekturnummer</translation>
    </message>
    <message>
        <source>Spindle tool</source>
        <translation>Werkzeug in der Spindel</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>Werkzeug</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Z (Length)</source>
        <translation>Z (Länge)</translation>
    </message>
    <message>
        <source>Diameter</source>
        <translation>Durchmesser</translation>
    </message>
    <message>
        <source>X (wear)</source>
        <translation>X (Verschleiß)</translation>
    </message>
    <message>
        <source>Y (wear)</source>
        <translation>Y (Verschleiß)</translation>
    </message>
    <message>
        <source>Z (wear)</source>
        <translation>Z (Verschleiß)</translation>
    </message>
    <message>
        <source>Diameter (wear)</source>
        <translation>Durchmesser (Verschleiß)</translation>
    </message>
    <message>
        <source>error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Wear must me in range &lt;-</source>
        <translation>Verschleiß muss im Bereich liegen &lt;-</translation>
    </message>
    <message>
        <source>The tool table can be changed only in E-stop or Idle.</source>
        <translation>Die Werkzeugtabelle kann nur im Not-Halt oder Ruhezustand geändert werden.</translation>
    </message>
    <message>
        <source>exec G49</source>
        <translation>G49 ausführen</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>no tool</source>
        <translation>kein Werkzeug</translation>
    </message>
    <message>
        <source>exec G43H</source>
        <translation>G43H ausführen</translation>
    </message>
    <message>
        <source>tool </source>
        <translation>Werkzeug </translation>
    </message>
</context>
<context>
    <name>TrajBufferLevelChart</name>
    <message>
        <source>Trajectory Buffer Level</source>
        <translation>Füllstand Bahnpuffer</translation>
    </message>
</context>
<context>
    <name>TypedEdits</name>
    <message>
        <source>Typed but not yet confirmed, and not taken: the value it was typed over changed meanwhile: %1</source>
        <translation>Eingegeben, aber noch nicht bestätigt und nicht übernommen: Der Wert, über den eingegeben wurde, hat sich inzwischen geändert: %1</translation>
    </message>
</context>
<context>
    <name>TrajectoryManager</name>
    <message>
        <source>The move was not started: there is no controller to report the axes&apos; position</source>
        <translation>Die Bewegung wurde nicht gestartet: Es gibt keine Steuerung, die die Position der Achsen meldet</translation>
    </message>
    <message>
        <source>The move was not started: the controller reports a position that is not a number</source>
        <translation>Die Bewegung wurde nicht gestartet: Die Steuerung meldet eine Position, die keine Zahl ist</translation>
    </message>
    <message>
        <source>The move was not started: no position report has come from the controller for %1 s</source>
        <translation>Die Bewegung wurde nicht gestartet: Seit %1 s ist keine Positionsmeldung von der Steuerung gekommen</translation>
    </message>
    <message>
        <source>The move was not started: the controller&apos;s reported position neither reached the point where the last move ended nor stood still within %1 s</source>
        <translation>Die Bewegung wurde nicht gestartet: Die von der Steuerung gemeldete Position hat innerhalb von %1 s weder den Endpunkt der letzten Bewegung erreicht noch stillgestanden</translation>
    </message>
    <message>
        <source>The controller&apos;s position report has not reached the end of the motion within %1 s</source>
        <translation>Die Positionsmeldung der Steuerung hat das Ende der Bewegung nicht innerhalb von %1 s erreicht</translation>
    </message>
</context>
<context>
    <name>TrajectoryPointsMaker</name>
    <message>
        <source>Trajectory points outside soft limits for axis %1. Pos: %2, lim minus: %3, lim plus: %4</source>
        <translation>Bahnpunkte außerhalb der Software-Endlagen der Achse %1. Pos: %2, Grenze minus: %3, Grenze plus: %4</translation>
    </message>
</context>
<context>
    <name>UdpBootloaderConnector</name>
    <message>
        <source>firmware too old</source>
        <translation>Firmware zu alt</translation>
    </message>
</context>
<context>
    <name>UdpDiagWidget</name>
    <message>
        <source>Zerbin/IP Ethernet Connection Diagnostics</source>
        <translation>Zerbin/IP-Ethernet-Verbindungsdiagnose</translation>
    </message>
    <message>
        <source>min Reply Time</source>
        <translation>min. Antwortzeit</translation>
    </message>
    <message>
        <source>max Reply Time</source>
        <translation>max. Antwortzeit</translation>
    </message>
    <message>
        <source>avg Reply Time</source>
        <translation>mittlere Antwortzeit</translation>
    </message>
    <message>
        <source>Retry Counter</source>
        <translation>Wiederholungszähler</translation>
    </message>
    <message>
        <source>max Retries Burst</source>
        <translation>max. Wiederholungen in Folge</translation>
    </message>
    <message>
        <source>Incomplete Header Errors</source>
        <translation>Unvollständige Header</translation>
    </message>
    <message>
        <source>Header CRC Errors</source>
        <translation>Header-CRC-Fehler</translation>
    </message>
    <message>
        <source>Data CRC Errors</source>
        <translation>Daten-CRC-Fehler</translation>
    </message>
    <message>
        <source>TrID Mismatch Errors</source>
        <translation>TrID-Abweichungen</translation>
    </message>
    <message>
        <source>Timeout Errors</source>
        <translation>Zeitüberschreitungen</translation>
    </message>
    <message>
        <source>Data Order Errors</source>
        <translation>Reihenfolgefehler</translation>
    </message>
    <message>
        <source>Data Size Errors</source>
        <translation>Datengrößenfehler</translation>
    </message>
    <message>
        <source>Reset Stats</source>
        <translation>Statistik zurücksetzen</translation>
    </message>
</context>
<context>
    <name>UnitTypeHlp</name>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Inch</source>
        <translation>Zoll</translation>
    </message>
</context>
<context>
    <name>VelocityIOWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Velocity Channel:</source>
        <translation>Geschwindigkeitskanal:</translation>
    </message>
    <message>
        <source>Velocity Channel: </source>
        <translation>Geschwindigkeitskanal: </translation>
    </message>
</context>
<context>
    <name>ViewConfigWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Velocity Graph max Velocity %</source>
        <translation>Geschwindigkeitsdiagramm max. Geschwindigkeit %</translation>
    </message>
    <message>
        <source>Coloured Z min Pos</source>
        <translation>Farbskala Z min. Pos.</translation>
    </message>
    <message>
        <source>Coloured Z max Pos</source>
        <translation>Farbskala Z max. Pos.</translation>
    </message>
    <message>
        <source>Force Dark Mode</source>
        <translation>Dunkles Design erzwingen</translation>
    </message>
</context>
<context>
    <name>VirtConfigWidget</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Modules</source>
        <translation>Module</translation>
    </message>
</context>
<context>
    <name>VirtMkConfWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Home Switch Position</source>
        <translation>Position Referenzschalter</translation>
    </message>
    <message>
        <source>+ Limit switch Position</source>
        <translation>Position Endschalter +</translation>
    </message>
    <message>
        <source>- Limit switch Position</source>
        <translation>Position Endschalter -</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>MotionKit </source>
        <translation>MotionKit </translation>
    </message>
</context>
<context>
    <name>VirtModuleConfWidget</name>
    <message>
        <source>Motion Kits</source>
        <translation>MotionKits</translation>
    </message>
</context>
<context>
    <name>WidgetBase</name>
    <message>
        <source>The font %1 of the widget %2 is taken as %3: %4</source>
        <translation>Die Schrift %1 des Widgets %2 wird als %3 verwendet: %4</translation>
    </message>
</context>
<context>
    <name>ZerbinLogReceiverWindow</name>
    <message>
        <source>Zerbin/IP Log Receiver</source>
        <translation>Zerbin/IP-Protokollempfänger</translation>
    </message>
    <message>
        <source>Zerbin/IP Log</source>
        <translation>Zerbin/IP-Protokoll</translation>
    </message>
</context>
</TS>
