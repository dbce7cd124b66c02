/*
 * Defines the logging category function lcLink(), which the header only declares.
 */
#include "link/linklog.h"

Q_LOGGING_CATEGORY(lcLink, "kestrin.link")
