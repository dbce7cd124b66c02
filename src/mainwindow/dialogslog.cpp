#include "mainwindow/dialogslog.h"

Q_LOGGING_CATEGORY(lcDialogs, "kestrin.dialogs")
