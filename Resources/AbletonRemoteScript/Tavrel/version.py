# The version announced to the application in every challenge. Raise it with
# every change of the script; the installer's manifest carries the same number.
VERSION = 13
