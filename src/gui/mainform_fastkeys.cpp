// The main window's fast sale buttons command ("Fast sale buttons...", the
// toolbar's "Fast").
#include "fastkeys/fastsalebuttonsfrm.h"
#include "fastkeys/fastsalebuttonsfrm_ej.h"
#include "mainform.h"
#include "model/model.h"

// The editor of the table the model's transfers send (its FastKeys column):
// the 64-byte table or the nine-byte table. Each editor is made at its first
// use and kept; a second choice while it is open brings it to the front.
void TMainForm::FastKeysItemClick() {
    if (ModelRow(State.Model.ModelNo).FastKeys == TFastKeyLayout::Journal64) {
        FastKeyEditorEJ()->Open();
    } else {
        FastKeyEditor()->Open();
    }
}
