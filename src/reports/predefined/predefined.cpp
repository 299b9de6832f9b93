#include "predefined.h"

#include "core/forms/forms.h"
#include "listdlg.h"

namespace reports {

void registerPredefinedReports()
{
    setListDialogOpener(&abririnforme);
}

} // namespace reports
