#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLatin1String>

// Small helpers the settings pages share: named child widgets (tests and style sheets find them by
// name) and refreshes that show a value without sending it back as an edit.
namespace pagewidgets {

template<typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

inline void setBlocked(QCheckBox *box, bool on)
{
    const bool wasBlocked = box->blockSignals(true);
    box->setChecked(on);
    box->blockSignals(wasBlocked);
}

inline void selectBlocked(QComboBox *combo, int index)
{
    const bool wasBlocked = combo->blockSignals(true);
    combo->setCurrentIndex(index);
    combo->blockSignals(wasBlocked);
}

} // namespace pagewidgets
