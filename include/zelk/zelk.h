/* Zelk movie library: the public C interface. */
#ifndef ZELK_ZELK_H
#define ZELK_ZELK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Last-error text of the library: at most 255 characters. */
const char* ZelkGetError(void);
void ZelkSetError(const char* text);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_ZELK_H */
