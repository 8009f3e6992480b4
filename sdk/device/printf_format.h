// The format check of the SDK's printf-like functions (private to the SDK). They format
// with C99's rules everywhere; mingw's plain "printf" check follows the older Windows
// runtime, which knows no %zu.
#pragma once

#if defined(__MINGW32__)
#define OSTREL_PRINTF_FORMAT(format_index, first_arg) __attribute__((format(gnu_printf, format_index, first_arg)))
#else
#define OSTREL_PRINTF_FORMAT(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
#endif
