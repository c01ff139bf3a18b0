/* Stands in for XScreenSaver's settings dialog: makes a WIDTHxHEIGHT window at 0,0, prints its
   id and keeps it until killed. Usage: xwindow WIDTH HEIGHT */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d || argc != 3) return 1;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, (unsigned)atoi(argv[1]),
                                 (unsigned)atoi(argv[2]), 0, 0, 0);
  XSelectInput(d, w, ExposureMask);
  XMapWindow(d, w);
  XSync(d, False);
  printf("0x%lx\n", (unsigned long)w);
  fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
  }
}
