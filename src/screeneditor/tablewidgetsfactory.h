#pragma once

#include "config/descriptor.h"
#include "machine/iosignaldescriptor.h"
#include "screen/widgetbasedelegate.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QSharedPointer>
#include <QSizePolicy>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class QComboBox;
class QDialog;
class QObject;

using DelegatePtr = QSharedPointer<WidgetBaseDelegate>;
template<class T>
using RowSetter = std::function<void(T, bool)>;
// The set-id operation of an input property: (id, init, signal, pin, parameter number).
using InputIdSetter = std::function<void(int, bool, IOSignalDescriptor, IOPinDescriptor, int)>;
// The output setter of a widget event: (id, init, script, pin, parameter number).
using OutputIdSetter = std::function<void(int, bool, ScriptNameAndLocation, IOPinDescriptor, int)>;
// (caption, id) pairs as a binding chooser offers them.
using BindingChoices = QList<QPair<QString, int>>;

// The screen editor's factory of property-table editors, and the registry of the value ids that
// inputs and outputs can bind, grouped by value type, with their captions. Built once, read-only.
class TableWidgetsFactory
{
public:
    TableWidgetsFactory();

    const QMap<QString, QList<int>> &getInputIdsByType() const { return inputIdsByType; }
    const QMap<QString, QList<int>> &getOutputIdsByType() const { return outputIdsByType; }
    QString inputName(int id) const { return inputNames.value(id); }
    QString outputName(int id) const { return outputNames.value(id); }
    int inputCount() const { return inputNames.size(); }
    int outputCount() const { return outputNames.size(); }

    // What a binding chooser offers for these type names (unknown names give nothing): the
    // entries ordered by caption without regard to case, each caption once.
    BindingChoices offeredInputs(const QStringList &types) const;
    BindingChoices offeredOutputs(const QStringList &types) const;

    QWidget *makeLineEditToNameWidget(const QString &key, DelegatePtr d, RowSetter<const QString &> set,
                                      QWidget *parent) const;
    QWidget *makeLineEditToIntWidget(const QString &key, DelegatePtr d, RowSetter<int> set, QWidget *parent) const;
    QWidget *makeLineEditWidget(const QString &key, DelegatePtr d, RowSetter<const QString &> set,
                                QWidget *parent) const;
    QWidget *makePlainTextEditWidget(const QString &key, DelegatePtr d, RowSetter<const QString &> set,
                                     QWidget *parent) const;
    QWidget *makeCheckBoxWidget(const QString &key, DelegatePtr d, RowSetter<bool> set, QWidget *parent) const;
    QWidget *makeSpinBoxWidget(const QString &key, DelegatePtr d, RowSetter<int> set, QWidget *parent) const;
    QWidget *makeDoubleSpinBoxWidget(const QString &key, DelegatePtr d, RowSetter<double> set, QWidget *parent) const;
    QWidget *makeColorSelectionWidget(const QString &key, DelegatePtr d, RowSetter<const QColor &> set,
                                      QWidget *parent) const;
    QWidget *makeFontSelectionWidget(const QString &key, DelegatePtr d, RowSetter<const QFont &> set,
                                     QWidget *parent) const;
    QWidget *makePixmapSelectionWidget(const QString &key, DelegatePtr d, RowSetter<const QPixmap &> set,
                                       QWidget *parent) const;
    QWidget *makeIconSelectionWidget(const QString &key, DelegatePtr d, RowSetter<const QIcon &> set,
                                     QWidget *parent) const;
    // Entries "None", "Normal", "KeepAspect"; the entry's position is the scaling passed.
    QWidget *makeComboBoxToLabelpixscalingWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                                 QWidget *parent) const;
    // Entries "icon only" to "follow style"; the entry's position is the style passed.
    QWidget *makeComboBoxToToolbuttonstyleWidget(const QString &key, DelegatePtr d, RowSetter<Qt::ToolButtonStyle> set,
                                                 QWidget *parent) const;
    QWidget *makeComboBoxToHoralignmentWidget(const QString &key, DelegatePtr d, RowSetter<Qt::Alignment> set,
                                              QWidget *parent) const;
    QWidget *makeComboBoxToVeralignmentWidget(const QString &key, DelegatePtr d, RowSetter<Qt::Alignment> set,
                                              QWidget *parent) const;
    // Entry index = layout kind: "Free Layout", "Horizontal Layout", "Vertical Layout", "Grid Layout",
    // "Form Layout".
    QWidget *makeComboBoxToLayouttypeWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                            QWidget *parent) const;
    // "plain", "raised", "sunken": the QFrame shadow values 16, 32, 48.
    QWidget *makeComboBoxToFrameshadowWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                             QWidget *parent) const;
    // Entry index = QFrame shape, 0 "no frame" to 6 "styled panel".
    QWidget *makeComboBoxToFrameshapeWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                            QWidget *parent) const;
    // "horizontal" (Qt::Horizontal), "vertical" (Qt::Vertical).
    QWidget *makeComboBoxToOrientationWidget(const QString &key, DelegatePtr d, RowSetter<Qt::Orientation> set,
                                             QWidget *parent) const;
    QWidget *makeComboBoxToSizepolicyWidget(const QString &key, DelegatePtr d, RowSetter<QSizePolicy::Policy> set,
                                            QWidget *parent) const;
    // "Top View" to "Isometric View", entry index = view.
    QWidget *makeComboBoxToViewWidget(const QString &key, DelegatePtr d, RowSetter<int> set, QWidget *parent) const;
    // "None", "Color", "Grayscale", entry index = z height mapping.
    QWidget *makeComboBoxToColormodeWidget(const QString &key, DelegatePtr d, RowSetter<int> set,
                                           QWidget *parent) const;
    // "As Needed", "Always Off", "Always On", entry index = policy.
    QWidget *makeComboBoxToScrollbarpolicyWidget(const QString &key, DelegatePtr d, RowSetter<Qt::ScrollBarPolicy> set,
                                                 QWidget *parent) const;
    QWidget *makeInputConfWidget(const QString &key, DelegatePtr d, InputIdSetter set, const QStringList &types,
                                 QWidget *parent) const;
    QWidget *makeOutputConfWidget(const QString &event, DelegatePtr d, OutputIdSetter set, const QStringList &types,
                                  QWidget *parent) const;
    // With the setter of the script's stop-button flag: the row's check box, one undo step a click.
    QWidget *makeOutputConfWidget(const QString &event, DelegatePtr d, OutputIdSetter set,
                                  std::function<void(bool)> ssosbSet, const QStringList &types, QWidget *parent) const;

    // One row's editors of several selected widgets, in selection order, merged into the one the
    // row shows: the first, marked "(different values)" where the values differ, passing every edit
    // on to the others; one edit that reaches several widgets is one undo step. Null for an empty
    // list, editors of different kinds or a kind that cannot be merged.
    QWidget *mergeWidgets(const QList<QWidget *> &editors) const;
    static QString differentValuesText();

    // The size-policy combo box's index of a policy value and back.
    static int sizePolicyIndex(int policy);
    static QSizePolicy::Policy sizePolicyOfIndex(int index);

    // The entry that the alignment boxes show for a stored alignment (-1: none).
    static int horAlignmentIndex(int stored);
    static int verAlignmentIndex(int stored);

    // Records an undoable change of the delegate's widget (its id and whole definition now).
    static void recordUndo(const DelegatePtr &d);
    // The same, made from an editor of a property row (a merged row groups what it forwards).
    static void recordUndoFrom(QObject *editor, const DelegatePtr &d);

    // Runs the choosers' modal dialogs; tests put a runner in place that answers them.
    static std::function<int(QDialog *)> dialogRunner;
    static int runDialog(QDialog *dialog);

private:
    BindingChoices offered(const QMap<QString, QList<int>> &byType, const QHash<int, QString> &names,
                           const QStringList &types) const;

    QMap<QString, QList<int>> inputIdsByType;
    QMap<QString, QList<int>> outputIdsByType;
    QHash<int, QString> inputNames;
    QHash<int, QString> outputNames;
};
