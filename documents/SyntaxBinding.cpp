#include "documents/SyntaxBinding.h"

#include "documents/DocumentTable.h"
#include "syntax/SyntaxLibrary.h"
#include "syntax/SyntaxWatcher.h"

namespace tev {

void BindDocumentSyntax(int slot, const std::string& fileName)
{
    EditBuffer* b = BufferAt(slot);
    if (!b) return;
    AttachSyntax(*b, SyntaxDefinitionFor(fileName));
}

}  // namespace tev
