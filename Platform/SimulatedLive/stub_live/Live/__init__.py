# A small stand-in for the `Live` module that Live gives its control-surface
# scripts, for tests only: just what Tavrel's script reaches, built on the
# objects of livestub.py.
from . import Application  # noqa: F401
