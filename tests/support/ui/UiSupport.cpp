// Helpers shared by the window tests live beside this file.
