#!/bin/sh
# A package setup program: leaves a mark beside the package.
echo setup32 >> "$(dirname "$0")/../setup32.ran"
