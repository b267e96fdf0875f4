#include "documents/SyntaxBinding.h"

#include <mutex>

#include "commands/BufferHost.h"
#include "commands/CommandSupport.h"
#include "commands/WindowCatchUp.h"
#include "documents/DocumentTable.h"
#include "syntax/SyntaxLibrary.h"
#include "syntax/SyntaxWatcher.h"

namespace tev {

void BindDocumentSyntax(int slot, const std::string& fileName)
{
    EditBuffer* b = BufferAt(slot);
    if (!b) return;
    AttachSyntax(*b, SyntaxDefinitionFor(fileName));
    // The window shows the new colours at once (nothing on a worker).
    std::lock_guard lock(b->lock);
    if (WindowPaints(*b)) {
        RequestRepaint(*b);
        UpdateWindow(*b);
    }
}

}  // namespace tev
