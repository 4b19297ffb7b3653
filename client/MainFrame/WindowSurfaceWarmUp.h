#pragma once
// Makes the window system ready for the program's top-level windows while the sign-in window
// waits for the person. Every top-level window but the raster sign-in window is made ready for
// OpenGL children (Qt's default), and the first such native window loads the OpenGL driver
// (on X11 with GLX, some 150 million instructions); without this that first window is the main
// window, made right after the sign-in click. A hidden top-level widget of the default kind has
// its native window made and dropped; it is never shown. GUI thread only.
class WindowSurfaceWarmUp {
public:
    // Makes and drops the hidden window.
    static void Run();
    // How often Run ran in this process.
    static int Runs();
};
