#!/bin/sh
# A package setup program: leaves a mark beside the package.
echo setup64 >> "$(dirname "$0")/../setup64.ran"
