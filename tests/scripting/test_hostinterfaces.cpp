/*
 * Pins down the meta-object surface of five scripting classes: the signals and slots each declares
 * itself, with access, signature and order, and the type names that queued connections need.
 * ownMethods turns a staticMetaObject into a list of strings, which is compared with a literal
 * list, so no object of these classes is created. Adding, moving or retyping a signal or slot
 * means editing the matching list. A new argument type that crosses threads also has to be
 * registered, which the second test checks by name.
 */
#include "base/act.h"
#include "base/ipport.h"
#include "scripting/commandexecutor.h"
#include "scripting/extmsgcontroller.h"
#include "scripting/kestrindebugger.h"
#include "scripting/pythonslot.h"
#include "scripting/remotedebugger.h"

#include <QMetaMethod>
#include <gtest/gtest.h>

namespace {

// "signal"/"slot", access and normalised signature of every method the class declares itself,
// in declaration order: connections by signature and meta-object indices rely on it.
QStringList ownMethods(const QMetaObject &meta)
{
    QStringList out;
    // Starting at methodOffset leaves out what the base classes declare, such as QObject's
    // destroyed and deleteLater. A method with default arguments takes one entry for each way it
    // can be called.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        // Leaves out invokable methods that are neither signal nor slot, so adding one does not
        // change the lists.
        if (m.methodType() != QMetaMethod::Signal && m.methodType() != QMetaMethod::Slot)
            continue;
        const char *access = m.access() == QMetaMethod::Public    ? "public"
                             : m.access() == QMetaMethod::Private ? "private"
                                                                  : "protected";
        // A void return type is dropped and another one is put before the name, with a space. An
        // int slot thus reads "slot public int runScript_SLOT(ActSource,QString)", a void one
        // "slot private readData_SLOT()". methodSignature is already normalised: a const QString &
        // parameter shows as QString.
        out << QStringLiteral("%1 %2 %3%4")
                        .arg(m.methodType() == QMetaMethod::Signal ? QStringLiteral("signal") : QStringLiteral("slot"),
                             QLatin1String(access),
                             QLatin1String(m.typeName()) == QLatin1String("void")
                                     ? QString()
                                     : QString::fromLatin1(m.typeName()) + QLatin1Char(' '),
                             QString::fromLatin1(m.methodSignature()));
    }
    return out;
}

} // namespace

TEST(ScriptHostInterfaces, SignalsAndSlotsInDeclarationOrder)
{
    // Qt's moc puts signals before slots whatever their order in the header, so a new signal
    // belongs at the end of the signal block or between its neighbours there. The two
    // scriptFinished_SIG overloads are separate entries; a connection by function pointer has to
    // select one.
    EXPECT_EQ(ownMethods(Python::staticMetaObject),
              (QStringList{
                      "signal public pyStateChanged_SIG(int,int)", "signal public actionFinished_SIG()",
                      "signal public stopWaitingForScriptStart_SIG()", "signal public runScript_SIG(ActSource,QString)",
                      "signal public scriptFinished_SIG()", "signal public scriptFinished_SIG(int,StopActSource,bool)",
                      "slot public int runScript_SLOT(ActSource,QString)", "slot private scripterDoesNotRun_SLOT()",
                      "slot private connectionEstablished_SLOT(int,IpPort)",
                      "slot private scriptFinished_SLOT(IpPort,bool)"}));
    // Argument types are compared as text. The socket error keeps its full scope, and the second
    // test looks up that same spelling.
    EXPECT_EQ(ownMethods(RemoteDebugger::staticMetaObject),
              (QStringList{"signal public generalFrameRequest_SIG()", "signal public flush_SIG()",
                           "signal public sendLogMask_SIG(uchar)", "signal public connected_SIG()",
                           "signal public disconnected_SIG()", "signal public getProfileDirectory_SIG()",
                           "slot public sendInfoFrame_SLOT()", "slot public sendGeneralFrame_SLOT()",
                           "slot public disconnect_SLOT()", "slot public establishConnection_SLOT()",
                           "slot private disconnected_SLOT()", "slot private readData_SLOT()",
                           "slot private connectionError_SLOT(QAbstractSocket::SocketError)",
                           "slot private flush_SLOT()"}));
    // Private slots stand before public ones here: within the slots, order follows the
    // declarations and is not grouped by access. Regrouping them in the header would shift the
    // indices and fail this comparison.
    EXPECT_EQ(ownMethods(Kestrin::Debugger::staticMetaObject),
              (QStringList{"signal public debug_SIG(QString)",
                           "signal public pythonDebug_SIG(QString)",
                           "signal public showInConsoleTextField_SIG(QString)",
                           "signal public debugInConsoleChanged_SIG(bool)",
                           "signal public debugToFileChanged_SIG(bool)",
                           "signal public debugByTcpChanged_SIG(bool)",
                           "signal public deviceConnected_SIG(bool)",
                           "signal public generalFrameRequest_SIG()",
                           "signal public sendGeneralFrame_SIG()",
                           "signal public connect_SIG()",
                           "signal public disconnect_SIG()",
                           "signal public getProfileDirectory_SIG()",
                           "slot private debug_SLOT(QString)",
                           "slot private pythonDebug_SLOT(QString)",
                           "slot public remoteDebuggerConnected_SLOT()",
                           "slot public remoteDebuggerDisconnected_SLOT()",
                           "slot public setDeviceConnected_SLOT(bool)",
                           "slot public sendGeneralFrame_SLOT()",
                           "slot public sendLogMask_SLOT(uchar)",
                           "slot public getProfileDirectory_SLOT(QString)"}));
    // A script can be named by its IpPort or by an int, so stopScript_SIG and stopScript_SLOT
    // exist in both forms. Signal and slot signatures agree pair by pair, which a connection
    // between them relies on; changing one argument type means changing its partner too.
    EXPECT_EQ(ownMethods(ExtMsgController::staticMetaObject),
              (QStringList{"signal public setExtConnEnable_SIG(bool)",
                           "signal public passwordChanged_SIG(bool)",
                           "signal public extConnEnableChanged_SIG(bool)",
                           "signal public connectionEstablished_SIG(int,IpPort)",
                           "signal public scriptFinished_SIG(IpPort,bool)",
                           "signal public scriptFinished_SIG(StopActSource,bool)",
                           "signal public pyConsoleChanged_SIG(QString)",
                           "signal public stopScript_SIG(IpPort,StopActSource)",
                           "signal public stopScript_SIG(int,StopActSource)",
                           "signal public actStateChanged_SIG(ActId,ActState)",
                           "signal public actStartSourceChanged_SIG(ActId,ActSource)",
                           "signal public actExecCntChanged_SIG(ActId,int)",
                           "signal public scriptFinishedWithoutEndMessage_SIG(IpPort)",
                           "signal public commandExecutorsCountChanged(int)",
                           "slot private disconnected_SLOT(IpPort)",
                           "slot private messageReceivedOnPort(QString,IpPort)",
                           "slot private stopScript_SLOT(IpPort,StopActSource)",
                           "slot private stopScript_SLOT(int,StopActSource)",
                           "slot private setExtConnEnable_SLOT(bool)",
                           "slot private scriptFinishedWithoutEndMessage_SLOT(IpPort)"}));
    // This class declares signals but no slots. Its three act signals have the same arguments as
    // those of ExtMsgController, so one can be connected straight to the other; a change on one
    // side has to be repeated there.
    EXPECT_EQ(ownMethods(CommandExecutor::staticMetaObject),
              (QStringList{"signal public result_SIG(QString)", "signal public pyConsoleChanged_SIG(QString)",
                           "signal public finished_SIG(StopActSource,bool)",
                           "signal public messageHandlingFinished_SIG()",
                           "signal public actStateChanged_SIG(ActId,ActState)",
                           "signal public actStartSourceChanged_SIG(ActId,ActSource)",
                           "signal public actExecCntChanged_SIG(ActId,int)"}));
}

TEST(ScriptHostInterfaces, QueuedArgumentTypesAreRegisteredByName)
{
    // Registration comes first because the lookup below works at run time. Without it a name can
    // stay unknown until some other code happens to register the type.
    registerActMetaTypes();
    registerScriptingMetaTypes();
    // A queued connection stores copies of its arguments, and for that Qt needs a registered type
    // under the name used in the signature. If it is unknown, Qt prints a warning and the slot is
    // not called, which is easy to miss when the program runs. The names therefore have to be
    // spelled exactly as in the signatures, scope included.
    for (const char *name : {"IpPort", "ActSource", "StopActSource", "ActId", "ActState", "ActStopReason",
                             "EngineError::Code", "QAbstractSocket::SocketError"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
}
