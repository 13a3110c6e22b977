// The main screen: a title bar and a small framed menu of the three entries.
#pragma once

void ScreenMainMenu();
