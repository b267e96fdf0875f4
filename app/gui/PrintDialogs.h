// The Print dialog, the progress dialog of a running print, and the GUI's
// Print and PrintBlock commands.
#pragma once

#include <memory>
#include <vector>
#include <string>

#include "app/gui/AppDialog.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace tev {

struct PrintProgress;

// "Print": what to print, the target and the page. OK stores the settings;
// a page length that leaves no text line is refused with a message.
class PrintDialog : public AppDialog {
    Q_OBJECT

public:
    PrintDialog(int slot, QWidget* owner, bool hexMode, int lineCount, const std::vector<std::string>& queues,
                const std::string& fileName);
    void accept() override;

    QRadioButton* sourceButton(int source) const;
    QSpinBox* fromBox() const { return from_; }
    QSpinBox* toBox() const { return to_; }
    QComboBox* portBox() const { return port_; }
    QSpinBox* pageLengthBox() const { return pageLength_; }
    QSpinBox* leftMarginBox() const { return leftMargin_; }
    QLineEdit* headerField() const { return header_; }
    QLineEdit* footerField() const { return footer_; }
    QLineEdit* initField() const { return init_; }

private:
    void sourceChanged();
    int checkedSource() const;

    std::string fileName_;
    QButtonGroup* sources_;
    QSpinBox* from_;
    QSpinBox* to_;
    QLineEdit* init_;
    QComboBox* port_;
    QSpinBox* leftMargin_;
    QSpinBox* pageLength_;
    QLineEdit* header_;
    QLineEdit* footer_;
};

// "Printing": the page being written and the number of pages; Cancel
// stops the print after the page being written. Not modal: the document
// can be edited meanwhile.
class PrintProgressDialog : public AppDialog {
    Q_OBJECT

public:
    PrintProgressDialog(int slot, QWidget* owner, std::shared_ptr<PrintProgress> progress);
    QLabel* pageField() const { return page_; }
    QLabel* pageCountField() const { return pages_; }
    void reject() override;

private:
    void refresh();
    std::shared_ptr<PrintProgress> progress_;
    QLabel* page_;
    QLabel* pages_;
    QTimer* timer_;
};

void RegisterPrintCommands();
void UnregisterPrintCommands();

}  // namespace tev
