#pragma once
// Actions of the view's buttons that reorganise the experiment store, for the click
// table: Clear, and the Load button's load with the store marked busy around it.
namespace quillet {

class CMainFrame;
class CMyGlobal;
class CQuilletView;

// The Clear button (nothing while running or without a current experiment). Data recorded
// since the last save are offered for saving and then emptied, unless the user chose to
// save and the save was cancelled or failed: then data and the unsaved mark stay. The time
// text, the dial and the Replay button are reset in every case.
void ClearExperiment(CQuilletView& view, CMyGlobal& global, CMainFrame& frame);

// The Load button's load: the busy flag held with 25 ms settles before and after, so the
// sample worker stays out of the store while its experiments are replaced. The view's
// LoadOrSaveExperiment(1) result.
int LoadExperimentHeld(CQuilletView& view, CMyGlobal& global);

}  // namespace quillet
