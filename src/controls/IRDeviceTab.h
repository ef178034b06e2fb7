#pragma once
// The device-page strip: one column per device page with its name, code, brand
// and model; in the normal mode the code of each page is an edit box.

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <vector>

namespace irt {

struct TIrDvSprites {
    QString DeviceName;
    QLineEdit* CodeEdit = nullptr; // owned by the strip; null in read-only mode
    QString Brand;
    QString Model;
    QString CodeText; // drawn instead of an edit in read-only mode
    bool Edited = false; // holds edits that are not saved: marked beside the name
};

class TIRDeviceTab : public QWidget {
    Q_OBJECT
public:
    explicit TIRDeviceTab(QWidget* Parent = nullptr);

    bool IRReadOnly = false;

    void SetPageCount(int Count);
    int GetPageCount() const { return int(pages_.size()); }
    void SetPageTexts(const QString& Code, const QString& Brand, const QString& Model, int Index);
    void SetBrandModel(const QString& Brand, const QString& Model, int Index);
    void SetDeviceName(int Index, const QString& Name);
    void SetBrand(int Index, const QString& Brand);
    void SetModel(int Index, const QString& Model);
    void SetCode(int Index, const QString& Code);
    void SetCodeColor(int Index, const QColor& Color);
    void SetPageEdited(int Index, bool Edited);
    int TabActive() const { return tabActive_; }
    void SetTabActive(int Value);
    // Room for every page's column: no page is cut off.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }
    const TIrDvSprites* Page(int Index) const { return valid(Index) ? &pages_[size_t(Index)] : nullptr; }

signals:
    void CodeChange(const QString& Value, int CurrPage);
    // Enter in a page's code edit, or the edit left after a change.
    void CodeEditFinished(int Page);
    void PageChanged();
    void Clicked();
    void DoubleClicked(QObject* Sender);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool valid(int Index) const { return Index >= 0 && Index < int(pages_.size()); }
    void setEditText(QLineEdit* Edit, const QString& Text);
    void drawText(class QPainter& p, QRect r, const QString& Text, bool Centred, bool Bold, bool Red);
    int rowHeight() const;

    int tabActive_ = 0;
    bool updating_ = false;
    std::vector<TIrDvSprites> pages_;
};

} // namespace irt
