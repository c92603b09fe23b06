#include "settings/http_api_server_status.h"

// The class lives in its header; its meta-object code compiles here, in one of the library's
// batches, rather than in a file of its own.
#include "moc_http_api_server_status.cpp"
