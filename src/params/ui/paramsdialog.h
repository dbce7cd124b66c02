#pragma once

#include "params/param.h"

#include <QDialog>
#include <QList>

class Engine;
class QTableWidget;
class QTableWidgetItem;

// "Parameters table": a read-only live table of every parameter of the engine's store, sorted by
// number. It reads the store once while it is built and then follows the changes the store relays
// (queued from the engine's thread), adding a row for a parameter that comes into existence. Its
// texts follow a change of language.
class ParamsDialog : public QDialog
{
    Q_OBJECT
public:
    // Without an engine the program-wide one is used.
    explicit ParamsDialog(QWidget *parent = nullptr, Engine *engine = nullptr);
    ~ParamsDialog() override;

    QTableWidget *table() const { return m_table; }
    const QList<int> &rowNumbers() const { return m_rowNumbers; }

public Q_SLOTS:
    void paramChanged_SLOT(Param p);

protected:
    void changeEvent(QEvent *event) override;

private:
    QTableWidgetItem *newItem(const QString &text);
    void retranslate();
    static QString savedText(bool saved);

    QTableWidget *m_table = nullptr;
    QList<int> m_rowNumbers;
    Engine *m_engine = nullptr;
};
