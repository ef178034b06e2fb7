#pragma once
// The waveform view: a pulse train over a time ruler, with rows of boxes naming
// its frames, elements and digits, an information line and two measuring lines;
// and the scroll bar that pans and zooms the views attached to it.

#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <functional>
#include <vector>

#include "codedata/WaveColor.h"
#include "controls/BufferedControl.h"
#include "controls/WaveModel.h"
#include "protocol/IRDecoding.h"

namespace irt {

class TMoveWaveHandle;

// The information line's captions in the UI language and where they and their
// values are drawn: the Chinese captions in their fixed columns, any other
// language's with each value right after its caption.
struct TWaveInfoLayout {
    QString Protocol, Code, Carrier, Levels, Number;
    int ProtocolX = 96, CodeX = 296, CarrierX = 586, LevelsX = 676, NumberX = 36;
    int ProtocolValueX = 128, CodeValueX = 328, CarrierValueX = 618, LevelsValueX = 718, NumberValueX = 68;
};
TWaveInfoLayout WaveInfoLayout(const QFontMetrics& Metrics);

class TWaveShow : public BufferedControl {
    Q_OBJECT
public:
    explicit TWaveShow(QWidget* Parent = nullptr);
    ~TWaveShow() override;

    WaveModel Wave;
    TIR_ColorItem Colors;
    QString Title;
    TMyTeeView* TreeViewData = nullptr; // not owned
    bool IsFromTreeView = false;
    bool DrawScope = false;
    bool ShowFocus = false;
    bool ShowMoveOnStatus = true;
    bool ShowSpans = true;
    bool Scrolling = true;
    uint8_t AltIndex = 0;
    int32_t LeaderCount = 0;
    // Asks the user for a value (caption, prompt, text in and out); false: cancelled.
    std::function<bool(const QString&, const QString&, QString&)> AskValue;

    // A span's caption as drawn: its name in the program's language (the names the
    // protocols store follow the library's fixed locale), then ":" and the hex
    // value for frames and elements.
    QString SpanCaption(const TWaveSpitItem& Span) const;
    void SetScrollBarCtl(TMoveWaveHandle* Bar);
    TMoveWaveHandle* ScrollBarCtl() const { return bar_; }
    void AddLevel(int64_t DurationUs) { Wave.AddLevel(DurationUs); }
    void ClearWave() { Wave.ClearWave(); }
    void RefreshWave();
    void Redraw();
    void SetPosition(int32_t Value);
    // Stores a position without repainting.
    void StorePosition(int32_t Value) { Wave.Position = Value; }
    void SetZoomLevel(int32_t Level);
    bool ShowLineAB() const { return showLineAB_; }
    void SetShowLineAB(bool Value);
    void SetLinesAB(int32_t A, int32_t B);
    bool IsEmpty() const;
    void CopyWave(const TWaveShow& Source);
    void ReloadColors();
    int32_t TopMargin() const { return ShowSpans ? 37 : 17; }
    int32_t BottomMargin() const { return 30; }
    // Drawing geometry for tests: where a level's line lies.
    int32_t HighY() const { return TopMargin(); }
    int32_t LowY() const { return height() - BottomMargin(); }

signals:
    void ParamsChanged();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void drawRuler();
    void drawSpans(class QPainter& p);
    void drawPulses(QPainter& p);
    void drawLinesAB(QPainter& p);
    void drawInfo(QPainter& p);
    QColor color(size_t Index) const { return FromColorIndex(Index); }
    QColor FromColorIndex(size_t Index) const;
    int32_t levelStartX(size_t i) const;
    void zoomBy(int32_t Step);
    void editElementAt(int32_t X);

    TMoveWaveHandle* bar_ = nullptr;
    TIRDecoding engine_;
    QImage ruler_;
    bool showLineAB_ = false;
    bool buttonHeld_ = false;
    QPoint pressPoint_;
    int32_t lastMouseX_ = 0;
    int32_t dragStart_ = 0;
    uint8_t dragMode_ = 0; // 1 pan, 2 move A, 3 move B
};

class TMoveWaveHandle : public QScrollBar {
    Q_OBJECT
public:
    explicit TMoveWaveHandle(QWidget* Parent = nullptr);
    ~TMoveWaveHandle() override;

    void AddView(TWaveShow* View);
    void RemoveView(TWaveShow* View);
    void ClearViews() { views_.clear(); }
    int32_t FielsID() const { return fielsId_; }
    void SetFielsID(int32_t Value);
    void SetZoom(int32_t Level, int32_t Position);
    void SetLinesAB(int32_t A, int32_t B);
    // Every attached view takes the current colour scheme again.
    void ReloadColors();
    const std::vector<TWaveShow*>& Views() const { return views_; }

private:
    void positionChanged(int Value);
    void setRange(int32_t Level);

    std::vector<TWaveShow*> views_;
    bool updating_ = false;
    int32_t fielsId_ = 0;
};

} // namespace irt
