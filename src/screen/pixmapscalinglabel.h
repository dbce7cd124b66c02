#pragma once

#include <QLabel>
#include <QPixmap>

// A QLabel that keeps the pixmap it was given and can show it at its own size, stretched to the
// label, or scaled to the label with its aspect ratio kept (rescaled at each resize, always from
// the pixmap as given).
class QPixmapAspectLabel : public QLabel
{
    Q_OBJECT
public:
    enum LabelPixScaling { None = 0, Normal = 1, KeepAspect = 2 };
    Q_ENUM(LabelPixScaling)

    explicit QPixmapAspectLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

    const QPixmap &storedPixmap() const { return m_pixmap; }
    // The pixmap the label shows now (a null one set is shown as such), or null when it shows none.
    const QPixmap *shownPixmap() const;
    LabelPixScaling pixScaling() const { return m_scaling; }

public Q_SLOTS:
    void setPixmap(const QPixmap &);
    void setPixScaling(LabelPixScaling mode);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap m_pixmap;
    LabelPixScaling m_scaling = None;
};
