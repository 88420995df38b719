#pragma once

// Scrolling a form with the mouse wheel must never change a value on the way: drop-downs and
// number boxes let the wheel pass to the page, which scrolls. A field that happens to hold the
// focus (the first field of a form gets it when the form opens) is no exception; the keyboard
// and the pop-up list still change it.
namespace WheelGuard {

// Watches every widget of the application; call once, after the application object exists.
void install();

} // namespace WheelGuard
