#!/bin/sh
# A package setup program: leaves a mark beside the package.
echo remove64 >> "$(dirname "$0")/../remove64.ran"
