// The meta-object interfaces of the PID tuning and oscilloscope classes, read by introspection:
// base, own signals and slots in order with their types, parameter names and access. String
// connections and the queued deliveries depend on exactly these.
#include "diagnostics/scopemodel.h"
#include "diagnostics/ui/autotuningstartdialog.h"
#include "diagnostics/ui/autotuningwindow.h"
#include "diagnostics/ui/pidconfigwidget.h"
#include "diagnostics/ui/pidconfigwindow.h"
#include "diagnostics/ui/pidgainsvisualizer.h"
#include "diagnostics/ui/scopechartwidget.h"
#include "diagnostics/ui/scopecontrolwidgets.h"
#include "diagnostics/ui/scopesourcewidgets.h"

#include <QMetaMethod>
#include <QStringList>
#include <gtest/gtest.h>

namespace pidiface {

// "signal public name(types) names" for every method the class declares itself.
QStringList ownMethods(const QMetaObject &mo)
{
    // Entries keep the meta-object's index order, and the tests compare the whole list, so moving
    // a declaration changes the result as much as renaming it. moc places signals before slots,
    // which is why the tables do too.
    QStringList out;
    // methodCount() includes inherited methods, and methodOffset() is the index of the first one
    // that is not inherited. Starting at 0 would put QObject entries such as destroyed and
    // deleteLater in front of each list.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        // Only signals are told apart here; anything else is labelled slot, so a Q_INVOKABLE
        // method would also show up in the list as a slot.
        const char *kind = m.methodType() == QMetaMethod::Signal ? "signal" : "slot";
        // Signals read as public because Qt 5 and later declare them that way. For slots the
        // access is the section they are declared in, so moving one from private to public changes
        // its entry.
        const char *access = m.access() == QMetaMethod::Public
                                     ? "public"
                                     : (m.access() == QMetaMethod::Protected ? "protected" : "private");
        // A method without parameters gives an empty list and so ends in "[]". An unnamed
        // parameter gives an empty name, so two unnamed ones would read "[,]".
        QStringList names;
        for (const QByteArray &n : m.parameterNames())
            names << QString::fromLatin1(n);
        // methodSignature() is already normalized: no spaces after commas, and const references
        // are reduced to the plain type, so a const QVector<float> & parameter reads
        // QVector<float>. For example, a public slot startTrigger_SLOT without arguments becomes
        // "slot public startTrigger_SLOT() []". A default argument would add a further, shorter
        // entry for the same method, because moc records one for each callable form.
        out << QStringLiteral("%1 %2 %3 [%4]")
                        .arg(QLatin1String(kind), QLatin1String(access), QString::fromLatin1(m.methodSignature()),
                             names.join(QLatin1Char(',')));
    }
    return out;
}

// One expected row: the meta-object to read and what it must report. The rows use only static
// meta-objects, so no instance of the classes is created.
struct Interface
{
    // Points to the class's staticMetaObject, which has static storage duration; the row does not
    // own it.
    const QMetaObject *meta;
    // Name of the direct base class. Putting another class in between changes the result even if
    // QObject or QWidget is still further up the chain.
    const char *base;
    // Expected ownMethods() output, in the same order and with the same spacing.
    QStringList methods;
};

} // namespace pidiface

using pidiface::Interface;

// Besides base and methods, this test requires that the model classes add no properties,
// enumerators or class infos of their own. The trigger enums therefore appear in signatures only
// by their qualified names and are not listed as enumerators of ScopeTrigger.
TEST(PidInterfaces, ModelClasses)
{
    // moc records types as they are written in the declaration and does not resolve typedefs, so
    // int32_t and int are different text here. Parameter names are compared letter by letter as
    // well, channeIndex included.
    const Interface interfaces[] = {
            {&ScopeTrigger::staticMetaObject,
             "QObject",
             {"signal public triggerStateChanged_SIG(ScopeTrigger::ScopeTriggerState) [state]",
              "signal public triggerModeChanged_SIG(ScopeTrigger::ScopeTriggerMode) [mode]",
              "signal public triggerTypeChanged_SIG(ScopeTrigger::ScopeTriggerType) [type]",
              "signal public triggerStatusChanged_SIG(bool) [trigged]",
              "signal public triggerValueChanged_SIG(float) [trigValue]"}},
            {&ScopeChannel::staticMetaObject,
             "QObject",
             {"signal public recordingFinished_SIG(int32_t) [channeIndex]",
              "signal public vPositionChanged_SIG(int32_t,double) [channelIndex,vPosition]",
              "signal public hPositionChanged_SIG(int32_t,int32_t) [channelIndex,hPosition]",
              "signal public scaleFactorChanged_SIG(int32_t,double) [channelIndex,scaleFactor]",
              "signal public enableChanged_SIG(int32_t,bool) [channelIndex,enabled]"}},
            {&DigitalOscilloscope::staticMetaObject,
             "QObject",
             {"signal public scopeDisplayUpdate_SIG(int32_t,QList<QPointF>) [channelIndex,displayData]",
              "signal public timeBaseFactorChanged_SIG(int32_t) [timeBaseFactor]",
              "signal public channelVPositionChanged_SIG(int32_t,double) [channelIndex,vPosition]",
              "signal public channelScaleFactorChanged_SIG(int32_t,double) [channelIndex,scaleFactor]",
              "signal public channelEnableChanged_SIG(int32_t,bool) [channelIndex,enabled]",
              "signal public triggerStateChanged_SIG(ScopeTrigger::ScopeTriggerState) [state]",
              "signal public triggerModeChanged_SIG(ScopeTrigger::ScopeTriggerMode) [mode]",
              "signal public triggerTypeChanged_SIG(ScopeTrigger::ScopeTriggerType) [type]",
              "signal public triggerChannelChanged_SIG(int32_t) [trigChannelIndex]",
              "signal public triggerStatusChanged_SIG(bool) [trigged]",
              "signal public triggerValueChanged_SIG(float) [trigValue]",
              "signal public horizontalPosChanged_SIG(double) [hPosPercent]",
              "slot public newData_SLOT(int32_t,QVector<float>) [channelIndex,data]",
              "slot public channelFinished_SLOT(int32_t) [channelIndex]",
              "slot public setChannelVPos_SLOT(int32_t,double) [chIndex,pos]",
              "slot public setChannelScale_SLOT(int32_t,double) [chIndex,scaleFactor]",
              "slot public setHPosPercent_SLOT(double) [pos]",
              "slot public setTimeBaseFactor_SLOT(int32_t) [factor]",
              "slot public setChannelEnable_SLOT(int32_t,bool) [chIndex,enable]",
              "slot public setTrigChannelIndex_SLOT(int32_t) [trigChannelIndex]",
              "slot public setTrigValue_SLOT(double) [trigValue]",
              "slot public setTriggerType_SLOT(ScopeTrigger::ScopeTriggerType) [type]",
              "slot public setTriggerMode_SLOT(ScopeTrigger::ScopeTriggerMode) [mode]",
              "slot public startTrigger_SLOT() []",
              "slot public forceTrigger_SLOT() []"}},
    };
    // The EXPECT macros do not stop the loop, so one run reports every class that differs; the
    // streamed class name tells which row failed.
    for (const Interface &i : interfaces) {
        // EXPECT_STREQ compares the characters; a plain comparison of the two const char pointers
        // would compare addresses.
        EXPECT_STREQ(i.meta->superClass()->className(), i.base) << i.meta->className();
        // List equality covers length, order and text, so an added, missing, moved or renamed
        // method each fails here.
        EXPECT_EQ(pidiface::ownMethods(*i.meta), i.methods) << i.meta->className();
        // Both numbers include what is inherited, so they are equal only when the class adds
        // nothing. QObject brings objectName: a direct subclass has offset 1 and count 1, and one
        // Q_PROPERTY would make the count 2.
        EXPECT_EQ(i.meta->propertyCount(), i.meta->propertyOffset()) << i.meta->className();
        // A Q_ENUM or Q_FLAG in one of these classes would raise the count above the offset and
        // fail here.
        EXPECT_EQ(i.meta->enumeratorCount(), i.meta->enumeratorOffset()) << i.meta->className();
        // The same comparison for Q_CLASSINFO entries.
        EXPECT_EQ(i.meta->classInfoCount(), i.meta->classInfoOffset()) << i.meta->className();
    }
}

// Private slots are listed too, since the meta-object exposes them and string connections can
// reach them by name whatever their C++ access.
TEST(PidInterfaces, ChartAndPanels)
{
    // Some entries are split into two adjacent literals that the compiler joins. The space that
    // ends the first piece belongs to the expected text, and a comma between the pieces would turn
    // them into two entries. The chart's own newData_SIG carries two arguments, while its
    // newData_SLOT takes the scope index in front of them.
    const Interface interfaces[] = {
            {&ChartScopeWidget::staticMetaObject,
             "QWidget",
             {"signal public newData_SIG(int32_t,QVector<float>) [channelIndex,data]",
              "signal public timeBaseChanged_SIG(double) [tPerDiv]",
              "signal public channelVPositionChanged_SIG(int32_t,double) [channelIndex,vPosPercent]",
              "signal public channelVperDivChanged_SIG(int32_t,double) [channelIndex,valuePerDiv]",
              "signal public channelEnableChanged_SIG(int32_t,bool) [channelIndex,enabled]",
              "signal public triggerStateChanged_SIG(ScopeTrigger::ScopeTriggerState) [state]",
              "signal public triggerModeChanged_SIG(ScopeTrigger::ScopeTriggerMode) [mode]",
              "signal public triggerTypeChanged_SIG(ScopeTrigger::ScopeTriggerType) [type]",
              "signal public triggerChannelChanged_SIG(int32_t) [trigChannelIndex]",
              "signal public triggerStatusChanged_SIG(bool) [trigged]",
              "signal public triggerValueChanged_SIG(float) [trigValue]",
              "signal public horizontalPosChanged_SIG(double) [hPosPercent]",
              "slot public newData_SLOT(int32_t,int32_t,QVector<float>) [scopeIndex,channelIndex,data]",
              "slot public setChannelVperDiv_SLOT(int32_t,double) [channelIndex,valPerDiv]",
              "slot public setChannelVPos_SLOT(int32_t,double) [channelIndex,pos]",
              "slot public setTimeBase_SLOT(double) [tPerDiv]",
              "slot public setChannelVisible_SLOT(int32_t,bool) [channelIndex,visible]",
              "slot public setHPositionPercent_SLOT(double) [value]",
              "slot public setTriggerValue_SLOT(double) [trigValue]",
              "slot public setTriggerChannel_SLOT(int32_t) [trigChannelIndex]",
              "slot public setTriggerType_SLOT(ScopeTrigger::ScopeTriggerType) [type]",
              "slot public setTriggerMode_SLOT(ScopeTrigger::ScopeTriggerMode) [mode]",
              "slot public startTrigger_SLOT() []",
              "slot public forceTrigger_SLOT() []",
              "slot private scopeDisplayUpdate_SLOT(int32_t,QList<QPointF>) [channelIndex,dispData]",
              "slot private scopeTimeBaseChanged_SLOT(int32_t) [timeBaseFactor]",
              "slot private channelScaleFactorChanged_SLOT(int32_t,double) [channelIndex,scaleFactor]",
              "slot private channelVPositionChanged_SLOT(int32_t,double) [channelIndex,vPosition]"}},
            {&ScopeChannelCfgWidget::staticMetaObject,
             "QWidget",
             {"slot private slVPosValChanged_SLOT(int) [value]", "slot private cbValPerDivChanged_SLOT(int) [index]",
              "slot private cbOnOffClicked_SLOT(bool) [checked]", "slot private btnVPosResetClicked_SLOT() []",
              "slot private channelEnableChanged_SLOT(int32_t,bool) [channelIndex,enabled]",
              "slot private channelVperDivChanged_SLOT(int32_t,double) [channelIndex,vPerDiv]",
              "slot private channelVPosChanged_SLOT(int32_t,double) [channelIndex,vPosPercent]"}},
            {&ScopeHorizontalCfgWidget::staticMetaObject,
             "QWidget",
             {"signal public setHPositionPercent_SIG(double) [divs]", "signal public setTimeBase_SIG(double) [tPerDiv]",
              "slot private slHPosValueChanged_SLOT(int) [value]", "slot private btnPosResetClicked_SLOT() []",
              "slot private cbTimeBaseChanged_SLOT(int) [index]",
              "slot private horizontalPosChanged_SLOT(double) [hPosPercent]",
              "slot private timeBaseChanged_SLOT(double) [tPerDiv]"}},
            {&ScopeTriggerCfgWidget::staticMetaObject,
             "QWidget",
             {"signal public setTrigValue_SIG(double) [value]",
              "signal public setTrigMode_SIG(ScopeTrigger::ScopeTriggerMode) [mode]",
              "signal public setTrigType_SIG(ScopeTrigger::ScopeTriggerType) [type]",
              "signal public setTrigChannel_SIG(int32_t) [channelIndex]", "signal public trigStart_SIG() []",
              "signal public trigForce_SIG() []", "slot private slTrigValueChanged_SLOT(int) [value]",
              "slot private cbTrigModeChanged_SLOT(int) [index]", "slot private cbTrigTypeChanged_SLOT(int) [index]",
              "slot private cbTrigChannelChanged_SLOT(int) [index]", "slot private btnTrigStartClicked_SLOT() []",
              "slot private btnTrigForceClicked_SLOT() []",
              "slot private triggerStateChanged_SLOT(ScopeTrigger::ScopeTriggerState) [state]",
              "slot private triggerTypeChanged_SLOT(ScopeTrigger::ScopeTriggerType) [type]",
              "slot private triggerModeChanged_SLOT(ScopeTrigger::ScopeTriggerMode) [mode]",
              "slot private triggerChannelChanged_SLOT(int32_t) [trigChannelIndex]",
              "slot private triggerStatusChanged_SLOT(bool) [trigged]",
              "slot private triggerValueChanged_SLOT(float) [trigValue]"}},
            {&ScopeChannelInfoWidget::staticMetaObject,
             "QWidget",
             {"slot public scopeChannelVperDivChanged_SLOT(int32_t,double) [channelIndex,vPerDiv]",
              "slot public scopeChannelEnableChanged_SLOT(int32_t,bool) [channelIndex,enabled]",
              "slot public setScopeStreamSrc_SLOT(int32_t,int32_t,ScopeDataSrc,MotionKitDescriptor) "
              "[scopeIndex,streamIndex,src,mkDesc]"}},
            {&ScopeDataSrcCfgWidget::staticMetaObject, "QWidget", {"slot private cbIndexChanged_SLOT() []"}},
    };
    // Enumerators and class infos are not compared for the widgets, unlike for the model classes.
    for (const Interface &i : interfaces) {
        EXPECT_STREQ(i.meta->superClass()->className(), i.base) << i.meta->className();
        EXPECT_EQ(pidiface::ownMethods(*i.meta), i.methods) << i.meta->className();
        // QWidget brings many properties of its own; comparing with the offset leaves them out
        // without fixing their number, which belongs to Qt.
        EXPECT_EQ(i.meta->propertyCount(), i.meta->propertyOffset()) << i.meta->className();
    }
}

// Only the base class and the methods are held fixed here, so a property added to one of these
// windows does not fail this test.
TEST(PidInterfaces, TuningWindows)
{
    // windowClosed_SIG stands in two rows because each of those windows declares it itself; a
    // signal moved to a shared base would vanish from both lists and change the base name as well.
    // The axis arguments are spelled int here, while channel and scope indexes are int32_t.
    const Interface interfaces[] = {
            {&MKitPidConfigWidget::staticMetaObject,
             "QWidget",
             {"signal public newScopeData_SIG(int32_t,int32_t,QVector<float>) [scopeIndex,channelIndex,data]",
              "slot private motionKitPidSettingsChanged_SLOT(MotionKitDescriptor,PIDRegSettings) [mkDesc,pid]",
              "slot private motionKitOutZeroOffsetChanged_SLOT(MotionKitDescriptor,double) [mkDesc,zeroOffset]",
              "slot private motionKitAutoZeroOffsetComplete_SLOT(MotionKitDescriptor,bool,double) "
              "[mkDesc,status,value]",
              "slot private tmrSlidersRead_SLOT() []", "slot private edZeroOffsetEditingFinished_SLOT() []",
              "slot private edErrorAlarmThresholdEditingFinished_SLOT() []",
              "slot private btnAutoZeroOffsetClicked_SLOT() []", "slot private pidGainEditingFinished_SLOT() []",
              "slot private scopeChannelVPerDivChanged_SLOT(int32_t,double) [channelIndex,vPerDiv]",
              "slot private scopeTriggerModeChanged_SLOT(ScopeTrigger::ScopeTriggerMode) [mode]",
              "slot private scopeTriggerTypeChanged_SLOT(ScopeTrigger::ScopeTriggerType) [type]",
              "slot private scopeTriggerChannelChanged_SLOT(int32_t) [channelIndex]",
              "slot private scopeTriggerValueChanged_SLOT(float) [trigValue]",
              "slot private scopeHorizontalPosChanged_SLOT(double) [hPosPercent]",
              "slot private scopeTimeBaseChanged_SLOT(double) [tPerDiv]",
              "slot private scopeChannelVPosChanged_SLOT(int32_t,double) [channelIndex,vPosPercent]",
              "slot private scopeChannelEnableChanged_SLOT(int32_t,bool) [channelIndex,enable]"}},
            {&MKitPidConfigWindow::staticMetaObject, "QDialog", {"signal public windowClosed_SIG() []"}},
            {&AxisPidConfigWindow::staticMetaObject,
             "QDialog",
             {"signal public windowClosed_SIG() []",
              "signal public startAutotuning_SIG(int,double,double) [axisIndex,stiffness,dist]",
              "slot private btnStartAutotuningClicked_SLOT() []", "slot private btnCancelClicked_SLOT() []",
              "slot private autotuningInhibitMonitorTimer_SLOT() []"}},
            {&AutoTuningVisualizationWindow::staticMetaObject,
             "QDialog",
             {"signal public setScopeStreamSrc_SIG(int32_t,int32_t,ScopeDataSrc,MotionKitDescriptor) "
              "[scope,stream,source,kit]",
              "slot private onPbSmoothingTimer_SLOT() []", "slot private btnAbortClicked_SLOT() []",
              "slot private currentTabChanged_SLOT(int) [index]",
              "slot private autotuningComplete_SLOT(int,bool) [axis,success]",
              "slot private axisAutotuningStateChanged_SLOT(int,AutotuningState) [axis,state]",
              "slot private axisAutotuningGainTypeChanged_SLOT(int,AutotuningGainType) [axis,type]"}},
            {&PIDGainsVisualizerWidget::staticMetaObject,
             "QWidget",
             {"slot public motionKitPidSettingsChanged_SLOT(MotionKitDescriptor,PIDRegSettings) [mkDesc,pid]"}},
    };
    for (const Interface &i : interfaces) {
        EXPECT_STREQ(i.meta->superClass()->className(), i.base) << i.meta->className();
        // On a mismatch gtest prints both lists, so the differing entry can be read from the
        // output.
        EXPECT_EQ(pidiface::ownMethods(*i.meta), i.methods) << i.meta->className();
    }
}

// The widgets are real instances, so a QApplication must exist before this test runs. No signal is
// emitted: the test checks that the connections are accepted and the type names are known, not
// what the slots do.
TEST(PidInterfaces, StringConnectionsNameTheDeclaredTypes)
{
    // The panels are wired by member pointers; the declared names must also serve the string
    // form, as the program's scripts and older callers use it.
    ChartScopeWidget chart;
    // Set up before chart.oscilloscope() is used as a sender below; connect() with a null sender
    // returns an invalid connection, which would fail the expectation.
    chart.setupWidget(0, 1000.0, 100, 2, false, 1.0);
    MKitPidConfigWidget panel;
    // connect() returns a Connection that converts to false when a name is not found or the
    // argument lists do not fit. The spaces after the commas do no harm, because the strings are
    // normalized before the lookup.
    EXPECT_TRUE(QObject::connect(&panel, SIGNAL(newScopeData_SIG(int32_t, int32_t, QVector<float>)), &chart,
                                 SLOT(newData_SLOT(int32_t, int32_t, QVector<float>))));
    // The receiving slot is private. A string connection finds it through the meta-object at run
    // time, where C++ access is not checked, so this compiles and connects from outside the class.
    EXPECT_TRUE(QObject::connect(&chart, SIGNAL(triggerModeChanged_SIG(ScopeTrigger::ScopeTriggerMode)), &panel,
                                 SLOT(scopeTriggerModeChanged_SLOT(ScopeTrigger::ScopeTriggerMode))));
    // Here the chart is the receiver and its oscilloscope object the sender, again with a private
    // slot as the target.
    EXPECT_TRUE(QObject::connect(chart.oscilloscope(), SIGNAL(scopeDisplayUpdate_SIG(int32_t, QList<QPointF>)), &chart,
                                 SLOT(scopeDisplayUpdate_SLOT(int32_t, QList<QPointF>))));
    // A queued connection copies its arguments by metatype, and Qt drops the delivery with a
    // warning when a type name is not registered. type() looks the name up at run time and returns
    // UnknownType if nothing has registered it by then, so registration must have happened before
    // this loop.
    for (const char *type : {"ScopeTrigger::ScopeTriggerMode", "ScopeTrigger::ScopeTriggerType",
                             "ScopeTrigger::ScopeTriggerState", "QVector<float>", "QList<QPointF>"})
        EXPECT_NE(QMetaType::type(type), int(QMetaType::UnknownType)) << type;
}
