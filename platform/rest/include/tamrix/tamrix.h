#ifndef TAMRIX_TAMRIX_H
#define TAMRIX_TAMRIX_H
/* The REST client library: API objects (tamrix/Api.h) and clients (tamrix/Client.h). */
#include "tamrix/Api.h"
#include "tamrix/Client.h"
#endif /* TAMRIX_TAMRIX_H */
