/*
 * Defines the logging category shared by the script server and its sockets.
 */
#include "scripting/scriptinglog.h"

Q_LOGGING_CATEGORY(lcScripting, "kestrin.scripting")
