"""The case loop of the struct encoders beside this file: one case a line
from the file named by the first argument, its words answered by one line."""
import sys


def answer_cases(answer):
    with open(sys.argv[1]) as cases:
        for line in cases:
            words = line.split()
            if not words:
                continue
            print(answer(words))
