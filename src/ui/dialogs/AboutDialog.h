#pragma once
// The About box: version, data date and model count, and the installation's owner
// texts; the web address opens only over http(s), the mail address as a mail link.

#include <QDialog>
#include <functional>

#include "ui_AboutDialog.h"

namespace irt {

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    // OpenUrl opens a checked address with the desktop; false when nothing opened it.
    explicit TFrmAbout(std::function<bool(const QString&)> OpenUrl, QWidget* Parent = nullptr);
    Ui::TFrmAbout& Form() { return ui; }
    void labNetAddressClick();
    void labemailClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    Ui::TFrmAbout ui;
    bool open(const std::string& Link) const;
    std::function<bool(const QString&)> openUrl_;
};

} // namespace irt
