// Printing into a PDF: the pages the formatter made, drawn line for line in
// the editor's face with the document's code page, one PDF page per page.
#pragma once

namespace tev {

// Lets prints to a ".pdf" name draw their pages here. In a run without
// windows (the batch mode) a window-less toolkit instance is made when the
// first PDF is drawn.
void InstallPdfPages();

}  // namespace tev
