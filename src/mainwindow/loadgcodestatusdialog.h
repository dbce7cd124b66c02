#pragma once

#include "base/act.h"

#include <QDialog>

class Engine;
class QProgressBar;

// Progress of one G-code load: reading, parametrisation, optimisation and the view rebuild, during
// whose last part it fades out. It closes itself at the end of the load; closed earlier by the
// operator, it asks the engine to stop loading. It deletes itself when closed (Qt's
// WA_DeleteOnClose), so the operator's questions are never made for it.
class LoadGCodeStatusDialog : public QDialog
{
    Q_OBJECT
public:
    // Without an engine the program-wide one is used.
    explicit LoadGCodeStatusDialog(QWidget *parent = nullptr, Engine *engine = nullptr);

    QProgressBar *readBar() const { return m_pbRead; }
    QProgressBar *segmentsBar() const { return m_pbSeg; }
    QProgressBar *optimisationBar() const { return m_pbOpt; }
    QProgressBar *viewBar() const { return m_pbView; }
    bool isLoading() const { return m_loading; }

public Q_SLOTS:
    void loadingGCodeProgress_SLOT(int percent);
    void buildingSegmentsProgress_SLOT(int percent);
    void optymalizationProgress_SLOT(int percent);
    // The path views' rebuild; connected by the main window once the views exist.
    void generatingView_SLOT(int percent);
    void loadingGCodeFileFinished_SLOT();

Q_SIGNALS:
    void stopLoadingGCode_SIG(StopActSource source);

public:
    // Escape and the dialog's own buttons end here, without a close event: the window is closed
    // from here too, so its clean-up runs however it was closed.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Engine *m_engine = nullptr;
    bool m_loading = true;
    QProgressBar *m_pbRead = nullptr;
    QProgressBar *m_pbSeg = nullptr;
    QProgressBar *m_pbOpt = nullptr;
    QProgressBar *m_pbView = nullptr;
};
