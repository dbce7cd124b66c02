#pragma once

#include "params/param.h"

#include <QObject>
#include <QSharedPointer>

// A typed view of one parameter. The view creates the parameter, fixes its limits and initial
// value, and turns every write of it (by whoever makes it) into a typed valueChanged_SIG.
// The parameter is handed to a store with Params::registerParams; writes made through the view
// go straight to the parameter.
class SpecificParam : public QObject
{
    Q_OBJECT
public:
    explicit SpecificParam(int nr, QObject *parent = nullptr);
    ~SpecificParam() override;

    QSharedPointer<Param> getParamPtr() const { return m_param; }
    double getParamValue() const { return m_param->getValue(); }
    bool setParamValue(double v) { return m_param->setValue(v); }
    void setParamName(const QString &name) { m_param->setName(name); }
    void setParamReadOnly(bool readOnly) { m_param->setReadOnly(readOnly); }

public Q_SLOTS:
    virtual void emitValueChanged(double value) = 0;
    virtual void setParamLimits() = 0;
    virtual void setDefaultValue() = 0;
    void paramChanged_SLOT(const Param &p);

Q_SIGNALS:
    void paramValueChanged_SIG();

protected:
    // Limits first, then the initial value. Subclass constructors call it.
    void init();

    QSharedPointer<Param> m_param;
};

class BoolParam : public SpecificParam
{
    Q_OBJECT
public:
    explicit BoolParam(int nr, QObject *parent = nullptr);

    bool getValue() const;
    bool setValue(bool b);

    void emitValueChanged(double value) override;
    void setParamLimits() override;
    void setDefaultValue() override;

Q_SIGNALS:
    void valueChanged_SIG(bool value);
};

class DoubleParam : public SpecificParam
{
    Q_OBJECT
public:
    explicit DoubleParam(int nr, QObject *parent = nullptr);

    double getValue() const { return getParamValue(); }
    bool setValue(double v) { return setParamValue(v); }
    void setMin(double min) { m_param->setMin(min); }

    void emitValueChanged(double value) override;
    void setParamLimits() override;
    void setDefaultValue() override;

Q_SIGNALS:
    void valueChanged_SIG(double value);
};

// Integer view: integer-only over the 32-bit range, starting at 0.
class IntParam : public SpecificParam
{
    Q_OBJECT
public:
    explicit IntParam(int nr, QObject *parent = nullptr);

    int getValue() const;
    bool setValue(int v) { return setParamValue(v); }

    void emitValueChanged(double value) override;
    void setParamLimits() override;
    void setDefaultValue() override;

Q_SIGNALS:
    void valueChanged_SIG(int value);
};
