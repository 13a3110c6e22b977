/*
 * Keeps a linked stack of screen copies on the heap, newest first: PushScreen adds one,
 * RestoreWindow puts the newest back and frees it. Both move the image through the shared
 * StagingImage. InitScreenStack has to run first, as it sets the empty stack and the video segment
 * both copies use.
 */
#include "screen/save_stack.h"

#include <cstring>

#include "base/globals.h"
#include "pc/api.h"

QV_GLOBAL uint16_t VideoSegment;
QV_GLOBAL SavedScreen* SavedScreenTop;
QV_GLOBAL ScreenImage StagingImage;

void InitScreenStack() {
  SavedScreenTop = nullptr;
  VideoSegment = pc::PeekB(pc::bda::kSegment, pc::bda::kVideoMode) == pc::bda::kModeMonoText
                     ? pc::video::kMonoSegment
                     : pc::video::kColourSegment;
}

void PushScreen() {
  auto* entry = static_cast<SavedScreen*>(pc::GetMem(sizeof(SavedScreen)));
  pc::MoveFromMemory(VideoSegment, 0, StagingImage, sizeof StagingImage);
  std::memcpy(entry->Image, StagingImage, sizeof StagingImage);
  uint8_t left, top, right, bottom;
  pc::GetWindow(left, top, right, bottom);
  entry->Left = left;
  entry->Top = top;
  entry->Right = right;
  entry->Bottom = bottom;
  entry->CursorX = pc::WhereX();
  entry->CursorY = pc::WhereY();
  entry->Attr = pc::TextAttr();
  entry->Previous = SavedScreenTop;
  SavedScreenTop = entry;
}

void OpenWindow(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2) {
  PushScreen();
  pc::Window(X1, Y1, X2, Y2);
}

void RestoreWindow() {
  if (SavedScreenTop == nullptr) return;
  SavedScreen* entry = SavedScreenTop;
  std::memcpy(StagingImage, entry->Image, sizeof StagingImage);
  pc::MoveToMemory(StagingImage, VideoSegment, 0, sizeof StagingImage);
  // GetWindow gave 0-based edges and Window takes them from 1: a full screen saved as 0, 0, 79, 24
  // goes back as 1, 1, 80, 25.
  pc::Window(static_cast<uint8_t>(entry->Left + 1), static_cast<uint8_t>(entry->Top + 1),
             static_cast<uint8_t>(entry->Right + 1), static_cast<uint8_t>(entry->Bottom + 1));
  // Comes after Window, because the saved cursor position is relative to that window.
  pc::GotoXY(static_cast<uint8_t>(entry->CursorX), static_cast<uint8_t>(entry->CursorY));
  pc::SetTextAttr(entry->Attr);
  SavedScreenTop = entry->Previous;
  pc::FreeMem(entry, sizeof(SavedScreen));
}
