// "Convert codepage": the two code pages of ConvertCodepage.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/gui/AppDialog.h"

class QComboBox;

namespace tev {

// The number a box's text stands for: between the last "(" and the last
// ")" when it holds a "(", else the whole text; leading blanks and a sign
// allowed.
std::int32_t CodePageNumberOf(const QString& text);

class CodePageDialog : public AppDialog {
    Q_OBJECT

public:
    CodePageDialog(int slot, QWidget* owner);
    QComboBox* fromBox() const { return from_; }
    QComboBox* toBox() const { return to_; }
    void accept() override;

private:
    QComboBox* from_;
    QComboBox* to_;
};

// Asks for the code pages; the argument holds them as two 16-bit numbers.
// False when cancelled.
bool AskCodePages(int slot, std::vector<unsigned char>& argument);

}  // namespace tev
