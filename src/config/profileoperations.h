#pragma once

#include "base/boundedfile.h"
#include "config/textexception.h"

#include <QString>
#include <QStringList>

// The operations on the profile folders that the profile dialog offers. Every path is built from
// the profiles folder and a name that follows the name rule (a listed profile's own folder name
// for delete, export and the source of a copy); none of them changes the
// program-wide current profile. Failures throw a TextException (config/textexception.h). A
// create, copy or import makes the folder under a hidden part name beside it and renames it when
// complete (a failure removes it), so that a kill part way leaves no half-made profile; the
// program's start removes such leftovers (removeInterruptedLeftovers).
namespace profileops {

// "^[_a-zA-Z0-9-]+$" over the whole name.
bool followsNameRule(const QString &name);
// The profiles folder / name; throws for a name that breaks the rule.
QString profileFolder(const QString &name);
// The folder of a profile that the list shows, whose name may lie outside the rule for new names
// (a folder put there by hand, as the start takes it too): only one entry of the profiles folder
// is accepted. Delete, export and the source of a copy take such names.
QString listedProfileFolder(const QString &name);
// Subfolders of the profiles folder that are not hidden and hold an entry "config.xml" of any kind
// (a file that cannot be read too: the list names it with the reason, configFileState), sorted by
// name ignoring case.
QStringList listProfiles();
// Whether a listed profile's configuration file can be read, checked without opening it (a pipe would
// wait for a writer): Ok for a regular readable file of at most boundedfile::kMaxConfigFileBytes,
// else Missing (nothing there, a dangling link too), NotRegular, TooLarge, or OpenFailed (no
// permission to read it).
boundedfile::Status configFileState(const QString &name);

// The step at which a new profile could not be made, so that the operator is told which: its
// folder, the copy of the default scripts or its configuration file.
class CreateProfileError : public TextException
{
public:
    enum Step { Folder, Scripts, Config };
    CreateProfileError(Step step, const QString &text) : TextException(text), m_step(step) { }
    Step step() const { return m_step; }

private:
    Step m_step;
};

// A new profile: the default scripts in its scripts folder and a config.xml of one empty
// "Engine" root. A failed step throws a CreateProfileError (nothing made is left behind); an
// existing profile or a failed rename of the finished folder a plain TextException.
void createProfile(const QString &name);
void copyProfile(const QString &source, const QString &name);
// Removes the hidden leftovers of a create, copy or import that a kill interrupted; returns
// their names.
QStringList removeInterruptedLeftovers();
// Removes the folder with its content; links inside it are removed, never followed.
void deleteProfile(const QString &name);
// Packs the profile into a temporary file next to the archive, then renames it over the archive.
void exportProfile(const QString &name, const QString &archive);
// The profile name stored in an archive.
QString archiveProfileName(const QString &archive);
// Unpacks an archive into the profiles folder, under newName when it is not empty (the stored
// name must then still be a plain folder name, else the import needs a new one).
void importProfile(const QString &archive, const QString &newName);
// The script files (".py") a profile folder holds, relative to it; shown to the operator before an
// imported profile's scripts can run from its buttons.
QStringList scriptFiles(const QString &folder);
// Writes a configuration file holding only the root node "Engine".
void makeConfigXML(const QString &path);

} // namespace profileops
